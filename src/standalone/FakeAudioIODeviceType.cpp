/*
 * Offers one output device that needs no hardware: a thread asks the audio callback for blocks at
 * the pace of the chosen sample rate and passes each to an optional tap. The device type creates
 * the device and gives it copies of its rates and tap. The device must be opened before it is
 * started; opening or starting again first stops what was running.
 */
#include "FakeAudioIODeviceType.h"

namespace
{
    constexpr int outputChannels = 2;

    class FakeAudioIODevice : public juce::AudioIODevice,
                              private juce::Thread
    {
    public:
        FakeAudioIODevice (juce::Array<double> rates, FakeAudioIODeviceType::BlockTap tap)
            : juce::AudioIODevice (FakeAudioIODeviceType::deviceName, FakeAudioIODeviceType::typeName),
              juce::Thread ("Fake Audio Device"), sampleRates (std::move (rates)), blockTap (std::move (tap))
        {
        }

        // The thread must have ended before the members it uses are destroyed.
        ~FakeAudioIODevice() override { close(); }

        juce::StringArray getOutputChannelNames() override   { return { "Left", "Right" }; }
        juce::StringArray getInputChannelNames() override    { return {}; }
        juce::Array<double> getAvailableSampleRates() override { return sampleRates; }
        juce::Array<int> getAvailableBufferSizes() override  { return { 256, 512, 1024, 2048 }; }
        int getDefaultBufferSize() override                  { return 512; }

        juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int blockSize) override
        {
            close();
            // An unsupported rate or block size is replaced, not reported as an error: the first
            // listed rate and 512 samples take its place. Callers must therefore read back the
            // current values.
            currentRate = sampleRates.contains (rate) ? rate : sampleRates.getFirst();
            currentBlockSize = getAvailableBufferSizes().contains (blockSize) ? blockSize : getDefaultBufferSize();
            activeOutputs = outputs;
            // Drops the channels beyond the two that exist. A request for bits 0 to 3 leaves bits
            // 0 and 1.
            activeOutputs.setRange (outputChannels, activeOutputs.getHighestBit() + 1, false);
            isOpenFlag = true;
            return {};
        }

        void close() override
        {
            stop();
            isOpenFlag = false;
        }

        bool isOpen() override                               { return isOpenFlag; }

        void start (juce::AudioIODeviceCallback* newCallback) override
        {
            if (newCallback == nullptr || ! isOpenFlag)
                return;

            // A callback from an earlier start is told that it has stopped before the new one is
            // prepared.
            stop();
            // Called before the thread starts, so the callback can prepare itself before its first
            // block. It can already ask the device for its rate and block size, which open has
            // set.
            newCallback->audioDeviceAboutToStart (this);
            {
                const juce::ScopedLock sl (callbackLock);
                callback = newCallback;
            }
            startThread (juce::Thread::Priority::highest);
        }

        void stop() override
        {
            // Waits without limit for the thread to end, so no block is running when the callback
            // is removed. The callback must therefore not wait for the thread that calls stop.
            stopThread (-1);
            juce::AudioIODeviceCallback* old = nullptr;
            {
                const juce::ScopedLock sl (callbackLock);
                std::swap (old, callback);
            }

            // Called outside the lock and only when a callback was set, so a second stop does not
            // notify it again.
            if (old != nullptr)
                old->audioDeviceStopped();
        }

        bool isPlaying() override                            { return isThreadRunning(); }
        juce::String getLastError() override                { return {}; }
        int getCurrentBufferSizeSamples() override           { return currentBlockSize; }
        double getCurrentSampleRate() override               { return currentRate; }
        int getCurrentBitDepth() override                    { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
        juce::BigInteger getActiveInputChannels() const override  { return {}; }
        int getOutputLatencyInSamples() override             { return currentBlockSize; }
        int getInputLatencyInSamples() override              { return 0; }

    private:
        void run() override
        {
            // Allocated once per run with the block size set by open; a new size takes effect
            // because open stops the thread first.
            juce::AudioBuffer<float> block (outputChannels, currentBlockSize);
            // For example, 512 samples at 44100 Hz last about 11.61 ms.
            const double blockMs = 1000.0 * currentBlockSize / currentRate;
            auto due = juce::Time::getMillisecondCounterHiRes();

            while (! threadShouldExit())
            {
                // Each block starts silent, so a callback that writes nothing does not repeat the
                // previous block.
                block.clear();
                {
                    // Held for the whole callback, so the pointer cannot be exchanged while it is
                    // in use.
                    const juce::ScopedLock sl (callbackLock);

                    if (callback != nullptr)
                        callback->audioDeviceIOCallbackWithContext (nullptr, 0, block.getArrayOfWritePointers(),
                                                                    outputChannels, currentBlockSize, {});
                }

                // Runs on the device thread outside the lock, after the callback has filled the
                // block. The pointers refer to a buffer that the next round overwrites, so a tap
                // that keeps the audio must copy it.
                if (blockTap != nullptr)
                    blockTap (block.getArrayOfReadPointers(), outputChannels, currentBlockSize);

                // Paced like a sound card, so that playback renders ahead as it would for one.
                due += blockMs;
                // Measured against a running due time, so the time spent in the callback and the
                // fraction cut off by the cast do not add up. If 3 ms of an 11.61 ms block are
                // used up, the thread waits 8 ms and the next round makes up the rest.
                const auto wait = due - juce::Time::getMillisecondCounterHiRes();

                if (wait > 0.0)
                    juce::Thread::wait (static_cast<int> (wait));
                else
                    due = juce::Time::getMillisecondCounterHiRes();
            }
        }

        juce::Array<double> sampleRates;
        FakeAudioIODeviceType::BlockTap blockTap;
        juce::CriticalSection callbackLock;
        juce::AudioIODeviceCallback* callback = nullptr;
        juce::BigInteger activeOutputs;
        double currentRate = 44100.0;
        int currentBlockSize = 512;
        bool isOpenFlag = false;
    };
}

FakeAudioIODeviceType::FakeAudioIODeviceType (juce::Array<double> rates, BlockTap tap)
    : juce::AudioIODeviceType (typeName), sampleRates (std::move (rates)), blockTap (std::move (tap))
{
}

juce::StringArray FakeAudioIODeviceType::getDeviceNames (bool wantInputNames) const
{
    if (wantInputNames)
        return {};

    return { deviceName };
}

int FakeAudioIODeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    // The single output has index 0; a null device, an input query or another name gives -1.
    return device != nullptr && ! asInput && device->getName() == deviceName ? 0 : -1;
}

juce::AudioIODevice* FakeAudioIODeviceType::createDevice (const juce::String& outputDeviceName, const juce::String&)
{
    // An empty name stands for the default device and is accepted; an unknown name gives null.
    if (outputDeviceName.isNotEmpty() && outputDeviceName != deviceName)
        return nullptr;

    // The caller takes ownership of the device.
    return new FakeAudioIODevice (sampleRates, blockTap);
}
