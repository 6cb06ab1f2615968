// The standalone program plays through JACK: a private JACK server with the dummy driver, the
// program's window on it, and a listening client that hears the document play.

#include "StandaloneFixtures.h"

#include "persistence/GlobalPropertiesFile.h"
#include "standalone/DocumentAudioSource.h"
#include "standalone/FileManagementPanel.h"
#include "standalone/MainWindow.h"
#include "ui/editor/MainComponent.h"

#include <jack/jack.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <cmath>
#include <cstdlib>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    using MainWindow = CorvaneApplication::MainWindow;
    // A peak of 0.01 of full scale, about -40 dB, separates silence from the playing voice.
    constexpr float audibleLevel = 0.01f;

    /** jackd with the dummy driver under a server name of this test's own; stopped at the end.
        Stopped with SIGTERM, not SIGKILL: a killed jackd leaves its entry in the machine's shared
        server registry, and once that is full no JACK server starts on the machine at all. */
    struct PrivateJackServer
    {
        PrivateJackServer()
        {
            // Set before any client opens: the probe, the listener and the program name no server,
            // so they all reach this one through the variable.
            setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
            setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);

            posix_spawn_file_actions_t files;
            posix_spawn_file_actions_init (&files);
            posix_spawn_file_actions_addopen (&files, STDOUT_FILENO, log.getFile().getFullPathName().toRawUTF8(),
                                              O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // File actions run in the order they were added, so standard output already goes to
            // the log when standard error is made a copy of it.
            posix_spawn_file_actions_adddup2 (&files, STDOUT_FILENO, STDERR_FILENO);
            // The name must equal the one in the environment, and the rate is the one the test
            // expects from the device. The list has to end with a null pointer.
            const char* args[] { "jackd", "--no-realtime", "-n", name.toRawUTF8(), "-d", "dummy", "-r", "44100", "-p", "512", nullptr };
            // The child gets the environment as it is now, including both variables above.
            // posix_spawnp returns 0 on success, otherwise started stays false.
            started = posix_spawnp (&pid, "jackd", &files, nullptr, const_cast<char* const*> (args), environ) == 0;
            posix_spawn_file_actions_destroy (&files);
        }

        ~PrivateJackServer()
        {
            // Without a child pid is still -1, and kill with -1 would signal every process this
            // user may signal.
            if (started)
            {
                ::kill (pid, SIGTERM);
                if (! exitsWithin (10000))
                {
                    ::kill (pid, SIGKILL);
                    // Waits again after the kill to collect the exit status, otherwise a zombie
                    // process would remain.
                    exitsWithin (10000);
                }
            }
            unsetenv ("JACK_DEFAULT_SERVER");
        }

        /** What jackd printed so far. */
        juce::String output() const { return log.getFile().loadFileAsString(); }

        /** Whether a client can connect, within the deadline. */
        bool waitUntilRunning() const
        {
            // Up to 200 attempts with pauses of 50 ms, so about ten seconds. If the spawn failed
            // the loop ends at once.
            for (int step = 0; started && step < 200; ++step)
            {
                jack_status_t status {};
                // JackNoStartServer keeps the library from launching a server by itself, which
                // would make the probe succeed without ours.
                if (auto* probe = jack_client_open ("pelinor-probe", JackNoStartServer, &status))
                {
                    jack_client_close (probe);
                    return true;
                }
                juce::Thread::sleep (50);
            }
            return false;
        }

        // The process id goes into the seed, so test programs running side by side get different
        // server names. A fixed seed alone would give them the same one.
        const juce::String name = "pelinor-test-" + juce::String (juce::Random (0x5eed + (int) getpid()).nextInt (1 << 30));
        juce::TemporaryFile log { ".log" };
        pid_t pid = -1;
        bool started = false;

    private:
        bool exitsWithin (int milliseconds) const
        {
            for (int waited = 0; waited < milliseconds; waited += 20)
            {
                // WNOHANG makes this a poll: it returns the pid once the child has ended and
                // collects it in the same call, and 0 while it still runs.
                if (waitpid (pid, nullptr, WNOHANG) == pid)
                    return true;
                juce::Thread::sleep (20);
            }
            return false;
        }
    };

    /** A JACK client with one input, connected to every output port but the system's: it hears what the program plays. */
    struct Listener
    {
        Listener()
        {
            jack_status_t status {};
            client = jack_client_open ("pelinor-ear", JackNoStartServer, &status);
            // Without a server the client stays null and activated stays false, which the test
            // asserts before it uses the listener.
            if (client == nullptr)
                return;
            input = jack_port_register (client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
            // The callback runs on JACK's own thread, so it neither locks nor allocates and hands
            // its results over in atomics. It is set before activation, because JACK does not
            // accept it afterwards.
            jack_set_process_callback (client, [] (jack_nframes_t frames, void* arg)
            {
                auto& self = *static_cast<Listener*> (arg);
                const auto* samples = static_cast<const float*> (jack_port_get_buffer (self.input, frames));
                float peak = 0.0f;
                for (jack_nframes_t i = 0; i < frames; ++i)
                    peak = std::max (peak, std::abs (samples[i]));
                self.blocks.fetch_add (1);
                // Reading and then storing is not one atomic step, but this callback is the sole
                // writer, so no peak gets lost.
                if (peak > self.loudest.load())
                    self.loudest = peak;
                return 0;
            }, this);
            activated = jack_activate (client) == 0;
        }

        ~Listener()
        {
            // Closing the client ends the callbacks before the members they use are destroyed.
            if (client != nullptr)
                jack_client_close (client);
        }

        /** Connects the program's outputs to the listener; answers how many it connected. */
        int connectProgramOutputs()
        {
            int connected = 0;
            if (const char** ports = jack_get_ports (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput))
            {
                // The port list ends with a null pointer. Ports of the driver itself are skipped,
                // and the others all go to the one input, where JACK mixes them.
                for (int i = 0; ports[i] != nullptr; ++i)
                    if (! juce::String (ports[i]).startsWith ("system:")
                        && jack_connect (client, ports[i], jack_port_name (input)) == 0)
                        ++connected;
                jack_free (ports);
            }
            return connected;
        }

        jack_client_t* client = nullptr;
        jack_port_t* input = nullptr;
        bool activated = false;
        // The highest peak since the start. It is never reset, so silence has to be checked before
        // playback begins.
        std::atomic<float> loudest { 0.0f };
        std::atomic<int> blocks { 0 };
    };
}

TEST (JackPlaybackGui, TheProgramPlaysADocumentThroughAPrivateJackServer)
{
    // Declared first and so destroyed last: the window and the listener close their clients while
    // the server still runs.
    PrivateJackServer jack;
    ASSERT_TRUE (jack.started) << "jackd (Debian's jackd2) is installed by scripts/deps";
    ASSERT_TRUE (jack.waitUntilRunning()) << jack.output();

    StandaloneEnvironment environment;
    WindowLookAndFeel look;
    auto window = std::make_unique<MainWindow> ("Pelinor", look);
    window->quitProgram = [] {};
    auto& panel = window->getPanel();

    // As the settings dialog's device-type choice does.
    auto& devices = window->processor.deviceManager;
    ASSERT_NE (std::find_if (devices.getAvailableDeviceTypes().begin(), devices.getAvailableDeviceTypes().end(),
                             [] (auto* type) { return type->getTypeName() == "JACK"; }),
               devices.getAvailableDeviceTypes().end()) << "built with JACK";
    EXPECT_NE (std::find_if (devices.getAvailableDeviceTypes().begin(), devices.getAvailableDeviceTypes().end(),
                             [] (auto* type) { return type->getTypeName() == "ALSA"; }),
               devices.getAvailableDeviceTypes().end()) << "ALSA stays";
    devices.setCurrentAudioDeviceType ("JACK", true);

    auto* device = window->processor.deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << window->processor.deviceStatus();
    EXPECT_EQ (device->getTypeName(), juce::String ("JACK"));
    EXPECT_EQ (device->getCurrentSampleRate(), 44100.0);

    // Made after the device was chosen, because connectProgramOutputs connects just the ports that
    // exist when it is called.
    Listener ear;
    ASSERT_TRUE (ear.activated);
    ASSERT_GE (ear.connectProgramOutputs(), 1) << "the program's JACK outputs";

    const auto file = writeVoiceWav (environment.home.folder().getChildFile ("voice.wav"), 3.0);
    ASSERT_TRUE (panel.openDocument (file.getFullPathName()));
    auto* document = panel.getCurrentDocument();
    ASSERT_TRUE (dispatchUntil ([document] { return ! document->getSession().trackRenderers.empty(); }));

    // Silent while stopped; the voice arrives once it plays.
    ASSERT_TRUE (dispatchUntil ([&] { return ear.blocks.load() > 20; }, 200));
    // More than 20 blocks of 512 frames have passed, about a quarter of a second at 44100, so the
    // low peak comes from blocks really heard and not from a callback that never ran.
    EXPECT_LT (ear.loudest.load(), audibleLevel);
    DocumentAudioSource::togglePlayback (*document);
    EXPECT_TRUE (dispatchUntil ([&] { return ear.loudest.load() > audibleLevel; }, 600)) << "loudest " << ear.loudest.load();
    DocumentAudioSource::togglePlayback (*document);

    // Cleared so that closing shows no prompt, which nobody here would answer.
    document->getSession().setModified (false);
    panel.closeAllDocuments();
}
