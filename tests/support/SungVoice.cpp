/*
 * Renders a synthetic singing voice together with the exact pitch it was given at each sample. The
 * list of notes is turned, sample by sample, into an instantaneous pitch, level and vowel; a bank
 * of harmonics sings that into one mono buffer, and consonant noise is added on top. Each output
 * channel then starts from that buffer, or from a delayed and reverberant version of it, and
 * receives its own noise and gain. Period deviations, consonants and channel noise draw from a
 * single seeded random stream in that order, so adding or reordering draws changes everything
 * after them.
 */
#include "SungVoice.h"

#include "SeededRandom.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double twoPi = 2.0 * 3.141592653589793;
    constexpr int envelopeBlock = 32;           // samples between updates of the harmonic amplitudes
    constexpr double harmonicCeiling = 0.45;    // of the sample rate: stay clear of Nyquist
    constexpr double negligibleHarmonic = 1e-5; // relative amplitude below which harmonics are skipped
    constexpr double vibratoFadeIn = 0.15;      // seconds until vibrato reaches full depth
    // Seconds of fade at each end of a burst, so the noise starts and stops without a click.
    constexpr double sibilantFade = 0.005;
    constexpr double sibilantLowCut = 3500.0;

    // Amplitude ratio, not power: -20 dB gives 0.1 and -6.02 dB gives about 0.5.
    double dbToGain (double db) { return std::pow (10.0, db / 20.0); }

    /** Magnitude of the five-resonator cascade at frequency f, 1 at DC. */
    double vocalTractGain (const FormantSet& formants, double scale, double f)
    {
        // Each resonator is a pole pair at -sigma ± j poleOmega, evaluated on the imaginary axis.
        // Dividing by its value at f = 0 makes every factor 1 there, so the product is 1 at DC.
        // Only the centres are scaled; the bandwidths stay as given.
        double gain = 1.0;

        for (int i = 0; i < 5; ++i)
        {
            const double centre = formants.frequency[i] * scale;
            const double sigma = 3.141592653589793 * formants.bandwidth[i];
            const double omega = twoPi * f;
            const double poleOmega = twoPi * centre;
            const double dc = sigma * sigma + poleOmega * poleOmega;
            const double re = dc - omega * omega;
            const double im = 2.0 * sigma * omega;
            gain *= dc / std::sqrt (re * re + im * im);
        }

        return gain;
    }

    /** Second-order high-pass (RBJ cookbook), for the sibilant and aspiration noise. */
    class HighPass
    {
    public:
        HighPass (double cutoff, double sampleRate)
        {
            const double w = twoPi * cutoff / sampleRate;
            // 0.7071 is the filter's Q, which gives the maximally flat Butterworth response.
            const double alpha = std::sin (w) / (2.0 * 0.7071);
            const double c = std::cos (w);
            const double a0 = 1.0 + alpha;
            // The coefficients are stored already divided by a0, so process() needs no division.
            // b0 + b1 + b2 is zero, which blocks DC completely.
            b0 = (1.0 + c) / 2.0 / a0;
            b1 = -(1.0 + c) / a0;
            b2 = b0;
            a1 = -2.0 * c / a0;
            a2 = (1.0 - alpha) / a0;
        }

        double process (double x)
        {
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            // The older value must be moved first, or x2 and y2 would receive the new sample.
            x2 = x1; x1 = x; y2 = y1; y1 = y;
            return y;
        }

    private:
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };

    /** The note sounding at time t and what surrounds it, or nullptr. */
    struct NoteContext
    {
        const VoiceNote* note = nullptr;
        const VoiceNote* previous = nullptr;   // set only when legato into this note
        const VoiceNote* next = nullptr;       // set only when legato out of this note
    };

    bool isLegato (const VoiceNote& from, const VoiceNote& to)
    {
        // The tolerance absorbs rounding in the summed times. A real gap or an overlap is not
        // legato.
        return std::abs ((from.start + from.duration) - to.start) < 1e-9;
    }

    // Neighbours are taken by position in the vector, so legato is found only when the notes are
    // stored in time order. The returned pointers refer into that vector and last only as long as
    // it stays unchanged.
    NoteContext noteAt (const std::vector<VoiceNote>& notes, double t)
    {
        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto& note = notes[i];
            // The end is exclusive, so where two notes touch, the shared instant belongs to the
            // later one. If notes overlap, the first in the vector wins.
            if (t >= note.start && t < note.start + note.duration)
            {
                NoteContext context;
                context.note = &note;
                if (i > 0 && isLegato (notes[i - 1], note))
                    context.previous = &notes[i - 1];
                if (i + 1 < notes.size() && isLegato (note, notes[i + 1]))
                    context.next = &notes[i + 1];
                return context;
            }
        }

        return {};
    }

    // Raised cosine from 0 to 1 with flat ends; the clamp lets callers pass times outside the
    // ramp.
    double smoothStep (double x) { return 0.5 - 0.5 * std::cos (3.141592653589793 * std::clamp (x, 0.0, 1.0)); }

    // Everything the synthesis needs to know about one moment. The defaults describe silence.
    struct Instant
    {
        double midi = 0.0;          // without vibrato
        double vibratoCents = 0.0;
        double level = 0.0;         // linear RMS target
        double loudnessDb = 0.0;    // the note's own level, without onset and offset ramps
        FormantSet formants {};
        bool sounding = false;
        bool creaky = false;
    };

    /** A number in [0, 1) fixed by the seed and an index, independent of the noise streams. */
    double hashedUniform (uint32_t seed, uint32_t index)
    {
        // Unsigned arithmetic wraps by definition, so the result is the same on each platform.
        // Dividing by 2^32 keeps the result below 1.
        uint32_t h = seed * 0x9e3779b9u ^ (index + 0x7f4a7c15u) * 0x85ebca6bu;
        h ^= h >> 16;
        h *= 0x7feb352du;
        h ^= h >> 15;
        h *= 0x846ca68bu;
        h ^= h >> 16;
        return static_cast<double> (h) / 4294967296.0;
    }

    /** Slow wander of the pitch in semitones: two incommensurate slow sines with seeded phases. */
    double driftAt (const SungVoiceSettings& settings, double t)
    {
        constexpr double slowRate = 0.23, slowerRate = 0.61;   // Hz
        const double first = twoPi * hashedUniform (settings.seed, 1000u);
        const double second = twoPi * hashedUniform (settings.seed, 1001u);
        // The weights add up to 1, so the wander never exceeds driftCents: 12 cents gives at most
        // 0.12 semitones either way.
        return settings.realism.driftCents / 100.0
             * (0.6 * std::sin (twoPi * slowRate * t + first) + 0.4 * std::sin (twoPi * slowerRate * t + second));
    }

    // Linear mix: x = 0 gives a and x = 1 gives b.
    FormantSet blendFormants (const FormantSet& a, const FormantSet& b, double x)
    {
        FormantSet result {};
        for (int i = 0; i < 5; ++i)
        {
            result.frequency[i] = static_cast<float> (a.frequency[i] + (b.frequency[i] - a.frequency[i]) * x);
            result.bandwidth[i] = static_cast<float> (a.bandwidth[i] + (b.bandwidth[i] - a.bandwidth[i]) * x);
        }
        return result;
    }

    // Depends only on the settings and the time, with no state, so the harmonic voice and the
    // breath noise can each call it and see the same envelope.
    Instant instantAt (const SungVoiceSettings& settings, double t)
    {
        const auto context = noteAt (settings.notes, t);
        Instant instant;

        if (context.note == nullptr)
            return instant;

        const auto& note = *context.note;
        const double sinceStart = t - note.start;
        const double untilEnd = note.start + note.duration - t;

        instant.sounding = true;
        instant.midi = note.midiNote;
        instant.level = dbToGain (note.levelDb);
        instant.loudnessDb = note.levelDb;
        instant.formants = formantsOf (note.vowel);

        // The glide takes place inside the new note, starting from the previous note's values.
        // Level is mixed in dB: from -12 to -24 dB the midpoint is -18 dB, and from note 60 to 64
        // it is 62. Testing glide > 0 keeps the division valid.
        if (context.previous != nullptr && note.glide > 0.0 && sinceStart < note.glide)
        {
            const double x = smoothStep (sinceStart / note.glide);
            const auto& previous = *context.previous;
            instant.midi = previous.midiNote + (note.midiNote - previous.midiNote) * x;
            instant.loudnessDb = previous.levelDb + (note.levelDb - previous.levelDb) * x;
            instant.level = dbToGain (instant.loudnessDb);
            instant.formants = blendFormants (formantsOf (previous.vowel), instant.formants, x);
        }

        // Only the first note of a legato group fades in. The ramp changes level but not
        // loudnessDb, so the spectral tilt does not move during onset. With a zero attack the
        // condition is false and nothing is divided.
        if (context.previous == nullptr && sinceStart < settings.attack)
            instant.level *= smoothStep (sinceStart / settings.attack);

        // The counterpart at the end: a note that runs into the next one keeps its full level.
        if (context.next == nullptr && untilEnd < settings.release)
            instant.level *= smoothStep (untilEnd / settings.release);

        // Vibrato phase counts from the note's own start, so each note begins on its written
        // pitch. Depth grows linearly: 50 cents of vibrato has reached 25 after 0.075 s.
        const double depth = note.vibratoCents * std::min (1.0, sinceStart / vibratoFadeIn);
        instant.vibratoCents = depth * std::sin (twoPi * note.vibratoRate * sinceStart);

        const auto& realism = settings.realism;

        // A note that does not follow legato starts below its pitch and rises into it; 120 cents
        // means 1.2 semitones low at first. After scoopSeconds the clamped step is 1 and the term
        // vanishes.
        if (context.previous == nullptr && realism.scoopCents != 0.0f)
            instant.midi -= realism.scoopCents / 100.0 * (1.0 - smoothStep (sinceStart / realism.scoopSeconds));

        // Drift uses absolute time, so it runs on smoothly across note boundaries.
        if (realism.driftCents != 0.0f)
            instant.midi += driftAt (settings, t);

        // The subtraction is valid because the context points into this same vector.
        const auto noteIndex = static_cast<uint32_t> (context.note - settings.notes.data());
        // Hashing the note index gives the same answer for every sample of a note, where a draw
        // from the stream would flicker and shift later draws. Creak occurs only at the end of a
        // note with no legato successor; a chance of 0 never triggers it and 1 always does.
        instant.creaky = context.next == nullptr && untilEnd < realism.creakSeconds
                      && hashedUniform (settings.seed, noteIndex) < realism.creakChance;
        return instant;
    }

    // Takes the latest end rather than the last entry's, since a consonant may outlast the notes.
    // Without any content the result is just the 0.2 s tail.
    double endOfContent (const SungVoiceSettings& settings)
    {
        double end = 0.0;
        for (const auto& note : settings.notes)
            end = std::max (end, note.start + note.duration);
        for (const auto& burst : settings.sibilants)
            end = std::max (end, burst.start + burst.duration);
        return end + 0.2;
    }

    /** One period of a Rosenberg glottal flow (opening 40 %, closing 16 % of the period, then
        closed), and the phases of its derivative's harmonics: the sharp closure makes periods
        asymmetric, unlike zero-phase harmonics. */
    class GlottalPulse
    {
    public:
        // Rises as a raised cosine to 1 at x = 0.4, then falls as a quarter cosine to 0 at x =
        // 0.56, where the slope breaks off abruptly. For example, flow(0.2) is 0.5 and flow(0.48)
        // about 0.71.
        static double flow (double x)   // x: position in the period, [0, 1)
        {
            constexpr double opening = 0.4, closing = 0.16;
            if (x < opening)
                return 0.5 - 0.5 * std::cos (3.141592653589793 * x / opening);
            if (x < opening + closing)
                return std::cos (0.5 * 3.141592653589793 * (x - opening) / closing);
            return 0.0;
        }

        /** RMS of flow() over a period. */
        static double flowRms()
        {
            // Computed on the first call and kept, as the shape is fixed.
            static const double rms = []
            {
                double sum = 0.0;
                for (int n = 0; n < points; ++n)
                    sum += flow (double (n) / points) * flow (double (n) / points);
                return std::sqrt (sum / points);
            }();
            return rms;
        }

        /** Phase of harmonic k (from 1) of the flow derivative, as an offset of sin (k phi). */
        double phaseOf (int k)
        {
            // Phases are costly, so they are computed once per harmonic and cached in order, with
            // harmonic k at index k - 1. k must be at least 1.
            while (static_cast<int> (phases.size()) < k)
                phases.push_back (computePhase (static_cast<int> (phases.size()) + 1));
            return phases[static_cast<size_t> (k - 1)];
        }

    private:
        static constexpr int points = 4096;

        static double computePhase (int k)
        {
            double a = 0.0, b = 0.0;
            for (int n = 0; n < points; ++n)
            {
                const double x = double (n) / points;
                // Forward difference. At the last point x + 1 / points is exactly 1, where flow()
                // returns 0, the same as at the start of the next period.
                const double derivative = flow (x + 1.0 / points) - flow (x);
                a += derivative * std::cos (twoPi * k * x);
                b += derivative * std::sin (twoPi * k * x);
            }
            // a cos + b sin equals r sin (k phi + theta) with a = r sin theta and b = r cos theta.
            // Only their ratio matters, so the sums need no scaling.
            return std::atan2 (a, b);
        }

        std::vector<double> phases;
    };

    /** Harmonic synthesis with amplitudes refreshed every envelope block. */
    class HarmonicVoice
    {
    public:
        // Keeps references to both arguments, which must outlive this object.
        HarmonicVoice (const SungVoiceSettings& specToUse, SeededRandom& randomToUse)
            : settings (specToUse), random (randomToUse) {}

        static constexpr double aspirationLowCut = 1200.0;

        // Writes only where a note sounds, so the caller must pass zero-filled buffers of equal
        // length. It assigns to out rather than adding, so other sounds have to be mixed in
        // afterwards.
        void render (std::vector<double>& out, std::vector<float>& fundamental, std::vector<float>& sung)
        {
            bool wasSounding = false;

            for (size_t s = 0; s < out.size(); ++s)
            {
                const auto instant = instantAt (settings, static_cast<double> (s) / settings.sampleRate);

                if (! instant.sounding)
                {
                    // Each entry after silence starts at phase zero. Legato notes never come
                    // through here, so their phase runs on without a jump.
                    phase = 0.0;
                    wasSounding = false;
                    continue;
                }

                const double midi = instant.midi + instant.vibratoCents / 100.0;
                const double f0 = 440.0 * std::pow (2.0, (midi - 69.0) / 12.0);
                // The first curve is the intended pitch with vibrato, scoop and drift; the second
                // also includes the random deviation of the current period.
                fundamental[s] = static_cast<float> (f0);
                sung[s] = static_cast<float> (f0 * periodFactor);

                // Refreshes on the first sounding sample, every 32 samples, and at once when the
                // pitch enters another band, so a fast glide does not keep harmonics meant for a
                // different pitch.
                if (! wasSounding || s % envelopeBlock == 0 || harmonicsFor != f0Band (f0))
                    prepareHarmonics (instant, f0);

                wasSounding = true;
                // The harmonic sum has unit RMS, so level alone sets the loudness, apart from the
                // deviation of this period.
                out[s] = instant.level * periodGain * (phaseShifted ? sumShiftedHarmonics() : sumHarmonics());

                // The noise follows the glottal flow: strongest when the glottis is widest open,
                // absent while it is closed.
                if (aspirating)
                    out[s] += instant.level * aspirationGain * GlottalPulse::flow (phase / twoPi)
                            * aspirationFilter.process (aspirationNoise.gaussian());

                advancePhase (f0 * periodFactor, instant.creaky);
            }
        }

    private:
        // Bands of a quarter semitone: 440 Hz falls in band 421 and the semitone above it in 425.
        int f0Band (double f0) const { return static_cast<int> (std::log2 (f0) * 48.0); }

        void prepareHarmonics (const Instant& instant, double f0)
        {
            harmonicsFor = f0Band (f0);
            const double ceiling = settings.sampleRate * harmonicCeiling;
            amplitudes.clear();
            double peak = 0.0, power = 0.0;

            const double tilt = extraTilt (instant);

            // At 44100 Hz the ceiling is 19845 Hz, so a 440 Hz note gets 45 harmonics. The
            // division by k makes the source fall by 6 dB per octave before the formants shape it.
            for (int k = 1; k * f0 < ceiling; ++k)
            {
                double a = vocalTractGain (instant.formants, settings.formantScale, k * f0) / k;
                if (tilt > 0.0)
                    a *= std::pow (double (k), -tilt);
                amplitudes.push_back (a);
                peak = std::max (peak, a);
            }

            // Trims from the top only. Weak harmonics between formants must stay, because the
            // position in the list is the harmonic number.
            while (! amplitudes.empty() && amplitudes.back() < peak * negligibleHarmonic)
                amplitudes.pop_back();

            for (const auto a : amplitudes)
                power += 0.5 * a * a;

            // A sine of amplitude a has mean power a² / 2, so this scales the sum to unit RMS
            // whatever the vowel or pitch. With no harmonic below the ceiling the list is empty
            // and the voice is silent.
            const double norm = power > 0.0 ? 1.0 / std::sqrt (power) : 0.0;
            for (auto& a : amplitudes)
                a *= norm;

            // Must follow the normalisation, since it copies the amplitudes.
            if (phaseShifted)
                splitByPhase();
        }

        /** Exponent of the extra source tilt: quieter singing has weaker high harmonics. */
        double extraTilt (const Instant& instant) const
        {
            constexpr double referenceDb = -12.0, dbPerOctaveExponent = 6.0206, steepest = 2.0;
            const double below = std::max (0.0, referenceDb - instant.loudnessDb);
            // k to the power -1 falls by 6.02 dB per octave, hence the division. At 0.5 per dB and
            // a level of -24 dB, 12 dB below the reference gives 6 dB per octave, an exponent of
            // about 1. Levels above -12 dB add no tilt.
            return std::min (steepest, settings.realism.tiltPerDb * below / dbPerOctaveExponent);
        }

        // Expands sin (k phi + theta) into sine and cosine parts, so the trigonometry for theta is
        // done once per refresh instead of once per sample. pulseAsymmetry scales theta: 0 leaves
        // pure sines, 1 applies the full glottal phase.
        void splitByPhase()
        {
            sineParts.resize (amplitudes.size());
            cosineParts.resize (amplitudes.size());
            for (size_t k = 0; k < amplitudes.size(); ++k)
            {
                const double theta = settings.realism.pulseAsymmetry * pulse.phaseOf (static_cast<int> (k + 1));
                sineParts[k] = amplitudes[k] * std::cos (theta);
                cosineParts[k] = amplitudes[k] * std::sin (theta);
            }
        }

        /** sum of a_k sin (k phi + theta_k), both recurrences at once. */
        double sumShiftedHarmonics() const
        {
            const double twoCos = 2.0 * std::cos (phase);
            // Starts from harmonics 0 and 1; each next one is 2 cos (phi) times the current minus
            // the previous.
            double sinPrevious = 0.0, sinCurrent = std::sin (phase);
            double cosPrevious = 1.0, cosCurrent = std::cos (phase);
            double sum = 0.0;

            for (size_t k = 0; k < sineParts.size(); ++k)
            {
                sum += sineParts[k] * sinCurrent + cosineParts[k] * cosCurrent;
                const double sinNext = twoCos * sinCurrent - sinPrevious;
                const double cosNext = twoCos * cosCurrent - cosPrevious;
                sinPrevious = sinCurrent;
                sinCurrent = sinNext;
                cosPrevious = cosCurrent;
                cosCurrent = cosNext;
            }

            return sum;
        }

        double sumHarmonics() const
        {
            // sin(k phi) by the Chebyshev recurrence: one multiply-add per harmonic.
            const double s1 = std::sin (phase);
            const double twoCos = 2.0 * std::cos (phase);
            double previous = 0.0, current = s1, sum = 0.0;

            for (const auto a : amplitudes)
            {
                sum += a * current;
                const double next = twoCos * current - previous;
                previous = current;
                current = next;
            }

            return sum;
        }

        // Deviations are drawn only when the phase wraps, so they hold for a whole glottal period.
        // Subtracting 2 pi rather than resetting keeps the fraction already run into the new
        // period.
        void advancePhase (double f0, bool creaky)
        {
            phase += twoPi * f0 / settings.sampleRate;

            if (phase >= twoPi)
            {
                // A new glottal period: draw its length and level deviations.
                phase -= twoPi;

                if (creaky)
                {
                    // Irregular periods that also alternate long and short, as creak does.
                    constexpr double creakShimmerDb = 3.0, shortestFactor = 0.5;
                    alternate = -alternate;
                    const double jitter = settings.realism.creakJitter;
                    // The factor multiplies frequency, so values below 1 lengthen the period. With
                    // jitter 0.2 and a zero draw it alternates between 0.9 and 1.1. The lower
                    // limit of 0.5 allows at most a doubled period and keeps the phase moving
                    // forwards.
                    periodFactor = std::max (shortestFactor, 1.0 + jitter * (random.gaussian() + 0.5 * alternate));
                    periodGain = dbToGain (creakShimmerDb * random.gaussian());
                    return;
                }

                periodFactor = 1.0 + settings.jitter * random.gaussian();
                periodGain = dbToGain (settings.shimmerDb * random.gaussian());
            }
        }

        // Must stay declared before the members below, whose initialisers read it; members are
        // initialised in declaration order.
        const SungVoiceSettings& settings;
        SeededRandom& random;
        const bool phaseShifted = settings.realism.pulseAsymmetry != 0.0f;
        // A level of minus infinity switches aspiration off.
        const bool aspirating = std::isfinite (settings.realism.aspirationDb);
        // The high-pass keeps roughly the upper part of white noise's power; make up for it.
        const double aspirationGain = dbToGain (settings.realism.aspirationDb) / GlottalPulse::flowRms()
                                    / std::sqrt (std::max (0.05, 1.0 - 2.0 * aspirationLowCut / settings.sampleRate));
        // A separate stream, so that switching aspiration on leaves the draws for jitter,
        // consonants and noise as they were.
        SeededRandom aspirationNoise { settings.seed ^ 0x5bd1e995u };
        HighPass aspirationFilter { aspirationLowCut, settings.sampleRate };
        GlottalPulse pulse;
        std::vector<double> sineParts, cosineParts;
        double alternate = 1.0;
        std::vector<double> amplitudes;
        int harmonicsFor = -1;
        double phase = 0.0;
        double periodFactor = 1.0;
        double periodGain = 1.0;
    };

    /** A small room for the second microphone: four parallel feedback combs and two all-passes
        (Schroeder), with the comb feedback set for the decay time. */
    class Room
    {
    public:
        Room (double decaySeconds, double sampleRate)
        {
            // Unequal lengths keep the echoes of the four combs from piling up at the same
            // moments.
            constexpr double combSeconds[] { 0.0297, 0.0371, 0.0411, 0.0437 };
            constexpr double allPassSeconds[] { 0.005, 0.0017 };

            for (const auto seconds : combSeconds)
            {
                Line line;
                // At least one sample long, so the modulo in write() never divides by zero.
                line.buffer.assign (static_cast<size_t> (std::max (1.0, seconds * sampleRate)), 0.0);
                // Sets the loop gain so that the echo has dropped by 60 dB after decaySeconds,
                // which must be positive. With 0.3 s, the 0.0297 s comb gets about 0.5.
                line.gain = std::pow (10.0, -3.0 * seconds / decaySeconds);
                combs.push_back (std::move (line));
            }

            for (const auto seconds : allPassSeconds)
            {
                Line line;
                line.buffer.assign (static_cast<size_t> (std::max (1.0, seconds * sampleRate)), 0.0);
                line.gain = 0.7;
                allPasses.push_back (std::move (line));
            }
        }

        /** Reverberant part only, at roughly the input's level. */
        double process (double x)
        {
            double sum = 0.0;
            for (auto& comb : combs)
            {
                // Reading before writing the same slot yields the value stored one full buffer
                // length ago.
                const double delayed = comb.read();
                comb.write (x + comb.gain * delayed);
                // A comb raises the power of noise by 1 / (1 - gain²); this factor undoes it.
                sum += delayed * std::sqrt (1.0 - comb.gain * comb.gain);
            }

            // Four unrelated signals of equal power add up to twice the amplitude, so half
            // restores the level.
            double y = sum * 0.5;
            for (auto& allPass : allPasses)
            {
                const double delayed = allPass.read();
                // The all-pass stages multiply the echoes without colouring the spectrum; the same
                // gain has to be used in both lines.
                const double input = y + allPass.gain * delayed;
                allPass.write (input);
                y = delayed - allPass.gain * input;
            }

            return y;
        }

    private:
        // Ring buffer with one position for both reading and writing; write() moves it on.
        struct Line
        {
            std::vector<double> buffer;
            size_t position = 0;
            double gain = 0.0;

            double read() const { return buffer[position]; }
            void write (double v) { buffer[position] = v; position = (position + 1) % buffer.size(); }
        };

        std::vector<Line> combs, allPasses;
    };

    /** What the second microphone hears of the dry voice: later, and with the room. */
    std::vector<double> secondMicrophone (const SungVoiceSettings& settings, const std::vector<double>& dry)
    {
        const auto& realism = settings.realism;
        // Rounded to whole samples: 0.0013 s at 44100 Hz becomes 57. A negative delay counts as
        // none.
        const auto delay = static_cast<size_t> (std::max (0.0, std::round (realism.secondChannelDelay * settings.sampleRate)));
        std::vector<double> heard (dry.size(), 0.0);

        for (size_t s = delay; s < dry.size(); ++s)
            heard[s] = dry[s - delay];

        if (std::isfinite (realism.roomLevelDb))
        {
            Room room (realism.roomDecaySeconds, settings.sampleRate);
            const double gain = dbToGain (realism.roomLevelDb);
            // The room is fed the delayed voice too, so its echoes follow the direct sound. They
            // are cut off at the end of the buffer.
            for (size_t s = 0; s < dry.size(); ++s)
                heard[s] += gain * room.process (s >= delay ? dry[s - delay] : 0.0);
        }

        return heard;
    }

    bool hasOwnSecondMicrophone (const VoiceRealism& realism)
    {
        return realism.secondChannelDelay > 0.0 || std::isfinite (realism.roomLevelDb);
    }

    void addSibilants (const SungVoiceSettings& settings, SeededRandom& random, std::vector<double>& out)
    {
        for (const auto& burst : settings.sibilants)
        {
            // A fresh filter for each burst, so nothing rings over from the one before.
            HighPass filter (sibilantLowCut, settings.sampleRate);
            // Clamped before the cast, because converting a negative double to an unsigned type is
            // undefined.
            const auto first = static_cast<size_t> (std::max (0.0, burst.start * settings.sampleRate));
            const auto last = std::min (out.size(), static_cast<size_t> ((burst.start + burst.duration) * settings.sampleRate));
            // The high-pass keeps roughly the upper part of white noise's power; make up for it.
            const double keptShare = std::max (0.05, 1.0 - 2.0 * sibilantLowCut / settings.sampleRate);
            const double gain = dbToGain (burst.levelDb) / std::sqrt (keptShare);

            for (size_t s = first; s < last; ++s)
            {
                const double t = static_cast<double> (s) / settings.sampleRate - burst.start;
                // Time is measured from the burst's own start, so the fades stay in place even
                // when the buffer cuts the burst short.
                const double fade = smoothStep (t / sibilantFade) * smoothStep ((burst.duration - t) / sibilantFade);
                out[s] += gain * fade * filter.process (random.gaussian());
            }
        }
    }

    void addNoise (const SungVoiceSettings& settings, SeededRandom& random, std::vector<double>& out)
    {
        const bool breath = std::isfinite (settings.breathSnrDb);
        const bool floor = std::isfinite (settings.noiseFloorDb);
        // Returns without drawing, so the random stream stays where it was.
        if (! breath && ! floor)
            return;

        const double floorGain = floor ? dbToGain (settings.noiseFloorDb) : 0.0;

        for (size_t s = 0; s < out.size(); ++s)
        {
            // The two gains add as amplitudes and scale a single draw. A floor of -60 dB gives
            // 0.001; breath 20 dB under a level of 0.25 adds 0.025. Breath follows the note's
            // ramps and is absent between notes.
            double gain = floorGain;
            if (breath)
            {
                const auto instant = instantAt (settings, static_cast<double> (s) / settings.sampleRate);
                if (instant.sounding)
                    gain += instant.level * dbToGain (-settings.breathSnrDb);
            }
            out[s] += gain * random.gaussian();
        }
    }
}

FormantSet formantsOf (Vowel vowel)
{
    // The first list holds the five centre frequencies in Hz, the second their bandwidths.
    switch (vowel)
    {
        case Vowel::a: return { { 730, 1090, 2440, 3400, 4500 }, { 80, 90, 120, 130, 150 } };
        case Vowel::e: return { { 530, 1840, 2480, 3400, 4500 }, { 60, 100, 120, 130, 150 } };
        case Vowel::i: return { { 270, 2290, 3010, 3400, 4500 }, { 60, 100, 120, 130, 150 } };
        case Vowel::o: return { { 570, 840, 2410, 3400, 4500 }, { 70, 80, 120, 130, 150 } };
        case Vowel::u: return { { 300, 870, 2240, 3400, 4500 }, { 60, 80, 120, 130, 150 } };
    }
    // Reached only by a value that is none of the listed vowels.
    return formantsOf (Vowel::a);
}

VoiceRealism VoiceRealism::lessFlattering()
{
    // Fields not set here keep their defaults.
    VoiceRealism realism;
    realism.pulseAsymmetry = 1.0f;
    realism.tiltPerDb = 0.5f;          // 6 dB/octave steeper at -24 dB
    realism.aspirationDb = -22.0f;
    realism.scoopCents = 120.0f;
    realism.driftCents = 12.0f;
    realism.creakChance = 0.3f;
    realism.secondChannelDelay = 0.0013;   // about 45 cm further away
    realism.roomLevelDb = -6.0f;
    return realism;
}

SungVoiceSettings SungVoiceSettings::melody (const std::vector<float>& midiNotes, double noteSeconds, double gapSeconds,
                                     double sampleRate)
{
    SungVoiceSettings settings;
    settings.sampleRate = sampleRate;
    // Leaves 0.1 s of silence before the first note.
    double t = 0.1;

    for (const auto midi : midiNotes)
    {
        VoiceNote note;
        note.start = t;
        note.duration = noteSeconds;
        note.midiNote = midi;
        settings.notes.push_back (note);
        // With notes of 0.5 s and a gap of 0.1 s the starts are 0.1, 0.7 and 1.3 s. A zero gap
        // makes neighbours touch, which isLegato() treats as one phrase without fades between
        // them.
        t += noteSeconds + gapSeconds;
    }

    return settings;
}

GeneratedVoice generateSungVoice (const SungVoiceSettings& settings)
{
    // A length of zero or less means as long as the content needs.
    const double length = settings.length > 0.0 ? settings.length : endOfContent (settings);
    const auto numSamples = static_cast<size_t> (std::ceil (length * settings.sampleRate));

    GeneratedVoice voice;
    voice.sampleRate = settings.sampleRate;
    voice.fundamental.assign (numSamples, 0.0f);
    voice.sungFundamental.assign (numSamples, 0.0f);
    for (const auto& note : settings.notes)
        voice.noteStarts.push_back (note.start);

    SeededRandom random (settings.seed);
    std::vector<double> dry (numSamples, 0.0);
    HarmonicVoice (settings, random).render (dry, voice.fundamental, voice.sungFundamental);
    // Has to come after render(), which overwrites the samples it voices.
    addSibilants (settings, random, dry);

    const int channels = std::max (1, settings.numChannels);
    voice.audio.setSize (channels, static_cast<int> (numSamples));

    for (int c = 0; c < channels; ++c)
    {
        // Each channel gets its own breath and floor noise, as two microphones would.
        std::vector<double> wet = c > 0 && hasOwnSecondMicrophone (settings.realism) ? secondMicrophone (settings, dry) : dry;
        // wet is a separate buffer for each channel, so noise added here does not reach the next
        // one.
        addNoise (settings, random, wet);
        // Applied after the noise, so it scales voice and noise alike and keeps their ratio.
        const double gain = c == 0 ? 1.0 : static_cast<double> (settings.secondChannelGain);
        auto* samples = voice.audio.getWritePointer (c);

        for (size_t s = 0; s < numSamples; ++s)
            samples[s] = static_cast<float> (gain * wet[s]);
    }

    return voice;
}

// Positions outside the recording count as unvoiced, as does a stored pitch of zero.
bool GeneratedVoice::isVoicedAt (int sample) const
{
    return sample >= 0 && sample < static_cast<int> (fundamental.size()) && fundamental[static_cast<size_t> (sample)] > 0.0f;
}

// hop must be positive for the loop to end. A negative offset gives an empty result.
std::vector<float> GeneratedVoice::pitchAtHops (int hop, int offset) const
{
    std::vector<float> result;
    for (int s = offset; s >= 0 && s < numSamples(); s += hop)
        result.push_back (fundamental[static_cast<size_t> (s)]);
    return result;
}

std::vector<float> GeneratedVoice::noteNumbersAtHops (int hop, int offset) const
{
    auto result = pitchAtHops (hop, offset);
    // Zero stays zero as the mark for unvoiced, since its logarithm would be minus infinity.
    for (auto& value : result)
        value = value > 0.0f ? hzToMidiNote (value) : 0.0f;
    return result;
}

// Returns a copy; index must name an existing channel.
std::vector<float> GeneratedVoice::channel (int index) const
{
    const auto* samples = audio.getReadPointer (index);
    return { samples, samples + numSamples() };
}

// Equal temperament with note 69 at 440 Hz, so note 81 gives 880 Hz.
float midiNoteToHz (float midiNote) noexcept
{
    return 440.0f * std::pow (2.0f, (midiNote - 69.0f) / 12.0f);
}

// Inverse of midiNoteToHz() for positive frequencies: 220 Hz gives 57. Fractions of a semitone are
// kept.
float hzToMidiNote (float hz) noexcept
{
    return 69.0f + 12.0f * std::log2 (hz / 440.0f);
}
