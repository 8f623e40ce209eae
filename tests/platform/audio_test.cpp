// Sound output: what reaches the wave writer, playback on the null output, clips from files,
// fall-off and panning, voices and their recycling.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/debug/Log.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A sine written with libsndfile as 16-bit WAV.
void WriteSine(const fs::path& path, float seconds, int rate = 44100, int channels = 1) {
    // Parent folders are made first so that nested names such as Sounds/Effects/shot.wav work;
    // folders that already exist are no error.
    fs::create_directories(path.parent_path());
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // A fatal assertion leaves only this helper, not the test that called it, so the caller goes
    // on and then fails on the clip it cannot load.
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    // The count is cut to whole frames: 0.25 s at 22050 Hz is 5512.5, so 5512 frames are written.
    // Zero seconds gives no frames and leaves a valid WAV file without sound.
    auto frames = static_cast<size_t>(seconds * static_cast<float>(rate));
    std::vector<float> samples(frames * static_cast<size_t>(channels));
    // Samples are interleaved, and every channel of a frame gets the same value. The amplitude of
    // 0.5 stays clear of clipping and far above the thresholds the wave tests listen for.
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                0.5f * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(i) / static_cast<float>(rate));
    // The writef call counts frames, not single samples, so the channel count must not be
    // multiplied in here.
    sf_writef_float(f, samples.data(), static_cast<sf_count_t>(frames));
    sf_close(f);
}

// Polls `done` (updating the device between polls) for at most `limit` seconds.
bool WaitFor(const std::function<bool()>& done, double limit = 2.0) {
    // A steady clock keeps the limit right even if the system time is changed during the wait.
    auto start = std::chrono::steady_clock::now();
    // The condition is tested before the clock, so one that already holds returns true at once,
    // without a device update. A timeout only returns false; the caller has to assert on it.
    while (!done()) {
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        AudioDevice::Update();
    }
    return true;
}

// Unlike WaitFor, this does not update the device, so whatever moves on meanwhile does so without
// help from the test.
void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::shared_ptr<AudioClip> LoadClip(const fs::path& file) {
    std::string error;
    auto clip = AudioClip::LoadFile(file.string(), file.stem().string(), error);
    // An ASSERT cannot be used in a function that returns a value. A failed load is recorded here
    // and null is returned, so a caller that needs the clip must check it.
    EXPECT_TRUE(clip) << error;
    return clip;
}

// What the wave writer's file contains. The zero defaults stand for silence and are also what an
// unreadable or absent file yields.
struct Heard {
    float peak = 0;
    double span = 0;  // seconds from the first to the last sample above the noise floor
};

Heard ReadWaveOutput(const fs::path& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(f, nullptr) << path << ": " << sf_strerror(nullptr);
    Heard heard;
    // The expectation above does not end the function, so the null handle must be caught before
    // libsndfile is asked to read from it.
    if (!f) return heard;
    std::vector<float> samples(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    sf_readf_float(f, samples.data(), info.frames);
    sf_close(f);
    // Minus one marks that nothing audible has been found yet; frame 0 is a valid first frame and
    // could not serve for that.
    long first = -1, last = -1;
    for (size_t i = 0; i < samples.size(); ++i) {
        float a = std::fabs(samples[i]);
        heard.peak = std::max(heard.peak, a);
        // A sine passes through zero all the time, but only the outermost loud samples count, so
        // these dips do not shorten the span.
        if (a > 0.01f) {
            // Turns an interleaved index into a frame number: in a stereo file samples 10 and 11
            // both belong to frame 5. Without this the span would grow with the channel count.
            long frame = static_cast<long>(i / static_cast<size_t>(info.channels));
            if (first < 0) first = frame;
            last = frame;
        }
    }
    // Both ends are included, hence the plus one: first 100 and last 8919 make 8820 frames, which
    // is 0.2 s at 44100 Hz.
    if (first >= 0) heard.span = static_cast<double>(last - first + 1) / info.samplerate;
    return heard;
}

}  // namespace

// OpenAL Soft picks its backend once per process, at its first call: this suite must be the first to
// touch the device. ctest runs every test in a process of its own; a whole-binary run does too as
// long as this suite stays first in the file.
class AudioWaveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes that run side by side out of each other's folders.
        dir = fs::path(::testing::TempDir()) / ("wy-audio-wave-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        output = dir / "out.wav";
        // The temporary stream is destroyed at the end of this statement, so the configuration is
        // flushed and closed before OpenAL can read it.
        std::ofstream(dir / "alsoft.conf") << "[wave]\nfile=" << output.string() << "\n";
        // The value is copied because the pointer from getenv may no longer be valid once setenv
        // changes the variable. An empty copy means there is nothing to put back.
        if (const char* d = std::getenv("ALSOFT_DRIVERS")) savedDrivers = d;
        ::setenv("ALSOFT_DRIVERS", "wave", 1);
        ::setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);
    }
    static void TearDownTestSuite() {
        if (savedDrivers.empty())
            ::unsetenv("ALSOFT_DRIVERS");
        else
            ::setenv("ALSOFT_DRIVERS", savedDrivers.c_str(), 1);
        ::unsetenv("ALSOFT_CONF");
        fs::remove_all(dir);
    }
    void SetUp() override {
        Time::Reset();
        Scene::SetActiveScene(&scene);
    }
    void TearDown() override {
        AudioDevice::Close();
        // The scene is a member of the fixture, which is destroyed after each test, so the active
        // scene must not go on pointing at it.
        Scene::SetActiveScene(nullptr);
    }

    // Plays the clip once at this pitch into the wave writer and reads back what it wrote.
    Heard PlayThroughWaveWriter(const std::shared_ptr<AudioClip>& clip, float pitch) {
        // An output file left by an earlier pass would make the existence check below succeed even
        // if this open wrote nothing.
        fs::remove(output);
        std::string error;
        EXPECT_TRUE(AudioDevice::Open(false, error)) << error;
        if (!fs::exists(output)) return {};  // not the wave writer: the caller skips
        GameObject* speaker = GameObject::Create("Speaker");
        auto* source = speaker->AddComponent<AudioSource>();
        source->clip = clip;
        source->pitch = pitch;
        source->Play();
        EXPECT_TRUE(source->isPlaying());
        // The lambda reads the source on each poll, while WaitFor updates the device in between.
        // The clip does not loop, so its end is what stops the wait.
        EXPECT_TRUE(WaitFor([&] { return !source->isPlaying(); })) << "the clip never ended";
        Sleep(50);  // let the writer mix the tail
        Object::DestroyImmediate(speaker);
        // The device is closed before the file is read, so that the writer is finished with it.
        AudioDevice::Close();
        return ReadWaveOutput(output);
    }

    // The paths and the saved setting are static because the suite-wide setup fills them once,
    // before any fixture object exists. The scene below is built anew for each test.
    static inline fs::path dir;
    static inline fs::path output;
    static inline std::string savedDrivers;
    Scene scene{"audio"};
};

TEST_F(AudioWaveTest, WrittenOutputIsAudibleAndPitchTwoHalvesItsLength) {
    WriteSine(dir / "tone.wav", 0.2f);
    auto clip = LoadClip(dir / "tone.wav");
    ASSERT_TRUE(clip);
    Heard normal = PlayThroughWaveWriter(clip, 1.0f);
    // PlayThroughWaveWriter returns an empty result when no file appeared, so the skip has to come
    // before the loudness and length checks, which would fail on it.
    if (!fs::exists(output)) GTEST_SKIP() << "OpenAL already chose another backend in this process; run this suite on its own";
    EXPECT_GT(normal.peak, 0.1f) << "the written file is silent";
    EXPECT_NEAR(normal.span, 0.2, 0.03);
    Heard fast = PlayThroughWaveWriter(clip, 2.0f);
    EXPECT_GT(fast.peak, 0.1f);
    // The ratio is taken against the measured first span rather than the nominal 0.2 s. With a
    // first span of 0.2 s, the second must lie between 0.084 s and 0.116 s.
    EXPECT_NEAR(fast.span / normal.span, 0.5, 0.08) << normal.span << " s at pitch 1, " << fast.span << " s at pitch 2";
}

// A machine where no output backend works (no sound card): the default device falls back to the
// null output and says so once. Needs a process where OpenAL has not started yet, as above.
TEST(AudioFallbackTest, NoSoundCardFallsBackToTheNullOutputOnce) {
    std::string savedDrivers = std::getenv("ALSOFT_DRIVERS") ? std::getenv("ALSOFT_DRIVERS") : "";
    ::setenv("ALSOFT_DRIVERS", "no-such-output", 1);
    int warnings = 0;
    // Only warnings that mention the null output are counted, so other log messages cannot disturb
    // the result. The listener refers to a local counter and must be removed before this test
    // returns.
    int id = Debug::AddListener([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::Warning && text.find("null output") != std::string_view::npos) ++warnings;
    });
    std::string error;
    bool opened = AudioDevice::Open(false, error);
    // The state is asked while the first open is still in force, since the device is closed and
    // opened again right after.
    bool fellBack = AudioDevice::isNullOutput();
    AudioDevice::Close();
    // The second open is there for the warning count: it meets the same missing output but must
    // not report it again.
    ASSERT_TRUE(AudioDevice::Open(false, error)) << error;
    AudioDevice::Close();
    Debug::RemoveListener(id);
    if (savedDrivers.empty())
        ::unsetenv("ALSOFT_DRIVERS");
    else
        ::setenv("ALSOFT_DRIVERS", savedDrivers.c_str(), 1);
    // The result of the first open is checked only now, after the driver setting is restored, so a
    // failure here does not pass the made-up driver name on to later tests.
    ASSERT_TRUE(opened) << error;
    if (!fellBack) GTEST_SKIP() << "OpenAL already chose a working backend in this process; run this test on its own";
    EXPECT_EQ(warnings, 1) << "the fallback is reported once, not on every open";
}

// Runs each test on the null output, with a fresh scene and an empty folder of its own as the
// resource root. Playback still takes real time there, so the tests use short clips and wait for
// them.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Scene::SetActiveScene(&scene);
        dir = fs::path(::testing::TempDir()) / ("wy-audio-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        Resources::SetRoot(dir.string());
        // The cache outlives a single test, so it is emptied before and after each one; otherwise
        // a clip from an earlier folder could be found under the same name.
        Resources::ClearCache();
        std::string error;
        ASSERT_TRUE(AudioDevice::Open(true, error)) << error;
    }
    void TearDown() override {
        AudioDevice::Close();
        // The master volume is shared by the whole process and one test sets it to 0.5; left like
        // that, it would lower the gains later tests measure.
        AudioDevice::SetMasterVolume(1.0f);
        Scene::SetActiveScene(nullptr);
        Resources::ClearCache();
        fs::remove_all(dir);
    }
    // The same name overwrites the earlier file in the test folder, so clips that need separate
    // files need different names.
    std::shared_ptr<AudioClip> Tone(float seconds, const std::string& name = "tone") {
        WriteSine(dir / (name + ".wav"), seconds);
        return LoadClip(dir / (name + ".wav"));
    }
    // The clip may be null, for a source that plays only one-shots. The returned pointer is good
    // only until the speaker object is destroyed.
    AudioSource* MakeSource(const std::shared_ptr<AudioClip>& clip, const Vector3& at = Vector3::zero()) {
        GameObject* o = GameObject::Create("Speaker");
        o->transform()->SetPosition(at);
        auto* s = o->AddComponent<AudioSource>();
        s->clip = clip;
        return s;
    }
    Scene scene{"audio"};
    fs::path dir;
};

TEST_F(AudioTest, ClipsLoadByNameAndFromTemplates) {
    WriteSine(dir / "Sounds/Effects/shot.wav", 0.25f, 22050, 2);
    std::string error;
    auto clip = Resources::Load<AudioClip>("Sounds/Effects/shot", &error);
    ASSERT_TRUE(clip) << error;
    // The file holds 5512 whole frames at 22050 Hz, about 0.24998 s, so the length is compared
    // with a tolerance.
    EXPECT_NEAR(clip->length(), 0.25f, 1e-3f);
    EXPECT_EQ(clip->frequency(), 22050);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->name(), "Sounds/Effects/shot");

    auto prefab = Prefab::FromText(R"({"name": "Gun", "components": [{"type": "AudioSource",
        "clip": "Sounds/Effects/shot", "volume": 0.5, "pitch": 1.5, "loop": true, "playOnAwake": false,
        "mute": true, "spatialBlend": 1, "minDistance": 2, "maxDistance": 40}]})",
        "Gun.prefab.json", error);
    ASSERT_TRUE(prefab) << error;
    auto* authored = prefab->root()->GetComponent<AudioSource>();
    ASSERT_NE(authored, nullptr);
    // Comparing shared pointers compares addresses: the template must refer to the very clip
    // loaded above, not to a second decoded copy.
    EXPECT_EQ(authored->clip, clip);
    EXPECT_FLOAT_EQ(authored->volume, 0.5f);
    EXPECT_FLOAT_EQ(authored->pitch, 1.5f);
    EXPECT_TRUE(authored->loop);
    EXPECT_FALSE(authored->playOnAwake);
    EXPECT_TRUE(authored->mute);
    EXPECT_FLOAT_EQ(authored->spatialBlend, 1.0f);
    EXPECT_FLOAT_EQ(authored->minDistance, 2.0f);
    EXPECT_FLOAT_EQ(authored->maxDistance, 40.0f);
}

TEST_F(AudioTest, BrokenSoundFilesAreReportedWithTheirName) {
    std::ofstream(dir / "junk.wav") << "RIFF this is not a sound";
    std::ofstream(dir / "empty.ogg");
    // This file has a valid header and no frames, so it gets past decoding and must be refused for
    // having no sound.
    WriteSine(dir / "silent.wav", 0.0f);
    {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 3;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open((dir / "surround.wav").c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        // 300 values at three channels are the 100 frames written below. The file is sound in
        // itself; only its channel count is unsupported.
        std::vector<short> frames(300, 1000);
        sf_writef_short(f, frames.data(), 100);
        sf_close(f);
    }
    struct Case {
        const char* file;
        const char* reason;
    };
    // The last case, missing.wav, is never written: an absent file is reported with the same
    // reason as one that cannot be decoded.
    for (const Case& c : {Case{"junk.wav", "cannot decode"}, Case{"empty.ogg", "cannot decode"}, Case{"silent.wav", "no sound"},
             Case{"surround.wav", "3 channels"}, Case{"missing.wav", "cannot decode"}}) {
        std::string error;
        std::string path = (dir / c.file).string();
        EXPECT_FALSE(AudioClip::LoadFile(path, c.file, error)) << c.file;
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST_F(AudioTest, NullOutputPlaysInRealTimeAndEnds) {
    // SetUp has already opened the device, so it is closed here to load the clip without one.
    AudioDevice::Close();
    auto clip = Tone(0.2f);  // loaded with no device: its samples wait for one
    std::string error;
    ASSERT_TRUE(AudioDevice::Open(true, error)) << error;
    EXPECT_TRUE(AudioDevice::isNullOutput());
    AudioSource* source = MakeSource(clip);
    auto start = std::chrono::steady_clock::now();
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(AudioDevice::voicesInUse(), 1);
    ASSERT_TRUE(WaitFor([&] { return !source->isPlaying(); }));
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The lower bound is below the clip's 0.2 s to leave room for coarse steps in playback, yet
    // far above what an instant finish would take.
    EXPECT_GT(took, 0.15) << "the null output must advance in real time, not at once";
    // The source can stop playing between the last update in WaitFor and its final poll, so one
    // more update makes sure the ended voice is collected before counting.
    AudioDevice::Update();
    EXPECT_EQ(AudioDevice::voicesInUse(), 0) << "an ended play gives its voice back";
    EXPECT_EQ(source->voiceHandle(), 0u);
}

TEST_F(AudioTest, PausedSourceAndPausedApplicationResumeWhereTheyWere) {
    // The clip is long enough that the sleeps and waits below do not reach its end, which would
    // look like a failed resume.
    AudioSource* source = MakeSource(Tone(1.5f));
    source->Play();
    Sleep(100);
    source->Pause();
    // The position is read after the pause, so it is already standing still and can serve as the
    // reference for the checks below.
    float paused = source->time();
    EXPECT_GT(paused, 0.03f);
    EXPECT_FALSE(source->isPlaying());
    Sleep(120);
    AudioDevice::Update();
    EXPECT_NEAR(source->time(), paused, 0.005f) << "a paused source holds its place";
    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_GE(source->time(), paused - 0.005f);
    EXPECT_TRUE(WaitFor([&] { return source->time() > paused + 0.05f; }));

    AudioDevice::Pause(true);
    // A short wait lets the pause take hold before the reference position is read.
    Sleep(20);
    float held = source->time();
    Sleep(120);
    EXPECT_NEAR(source->time(), held, 0.01f) << "the application pause holds every source";
    // This is where the two pauses differ: a source paused by itself reports that it is not
    // playing, while one held by the application pause still does.
    EXPECT_TRUE(source->isPlaying()) << "and they go on afterwards by themselves";
    AudioDevice::Pause(false);
    EXPECT_TRUE(WaitFor([&] { return source->time() > held + 0.05f; }));

    // Here the position is changed during playback; after the Stop below it is set with nothing
    // playing and has to be remembered until Play.
    source->SetTime(1.0f);
    EXPECT_NEAR(source->time(), 1.0f, 0.03f);
    source->Stop();
    source->SetTime(0.75f);
    source->Play();
    EXPECT_NEAR(source->time(), 0.75f, 0.05f) << "a time set while stopped is where Play starts";
}

TEST_F(AudioTest, FallOffIsLinearBetweenMinAndMaxDistanceAndBlendsWith2D) {
    GameObject* camera = GameObject::Create("Camera");
    camera->AddComponent<AudioListener>();
    AudioSource* source = MakeSource(Tone(0.5f));
    // Looping keeps one voice alive through all the cases, so its handle can be queried each time.
    source->loop = true;
    source->minDistance = 1;
    source->maxDistance = 11;
    source->volume = 0.8f;
    source->Play();
    struct Case {
        float distance;
        float blend;
        float gain;  // before volume
    };
    // The full 3D gain is 1 - (distance - 1) / 10, held between 0 and 1, and the blend mixes it
    // with a 2D gain of 1. At 8.5 m that is 1 - 0.75 = 0.25. At 6 m with blend 0.5 it is halfway
    // between 1 and 0.5, so 0.75. At blend 0 distance has no effect.
    for (const Case& c : {Case{0.5f, 1, 1}, Case{1, 1, 1}, Case{6, 1, 0.5f}, Case{8.5f, 1, 0.25f}, Case{11, 1, 0}, Case{30, 1, 0},
             Case{11, 0.5f, 0.5f}, Case{6, 0.5f, 0.75f}, Case{30, 0, 1}}) {
        source->spatialBlend = c.blend;
        source->transform()->SetPosition(Vector3(0, 0, c.distance));
        // The new blend and position reach OpenAL through this update; without it the query below
        // would still see the previous case.
        AudioDevice::Update();
        // Minus one is no valid gain, so a query that writes nothing cannot pass for a result.
        ALfloat gain = -1;
        alGetSourcef(source->voiceHandle(), AL_GAIN, &gain);
        EXPECT_NEAR(source->spatialGain(), c.gain, 1e-4f) << c.distance << " m, blend " << c.blend;
        // OpenAL holds the gain with the source volume included: 0.8 times 0.25 gives 0.2 at 8.5
        // m.
        EXPECT_NEAR(gain, 0.8f * c.gain, 1e-4f) << c.distance << " m, blend " << c.blend;
    }
    source->mute = true;
    AudioDevice::Update();
    ALfloat muted = -1;
    alGetSourcef(source->voiceHandle(), AL_GAIN, &muted);
    EXPECT_EQ(muted, 0.0f);
}

TEST_F(AudioTest, ListenerAndSourcesAreMirroredIntoTheRightHandedFrame) {
    GameObject* camera = GameObject::Create("Camera");
    camera->AddComponent<AudioListener>();
    camera->transform()->SetPosition(Vector3(1, 2, 3));
    camera->transform()->SetEulerAngles(Vector3(0, 90, 0));  // looking along +X
    AudioSource* source = MakeSource(Tone(0.5f), Vector3(1, 2, 8));
    source->loop = true;
    source->spatialBlend = 1;
    source->Play();
    AudioDevice::Update();
    // The orientation is two vectors in a row, forward in elements 0 to 2 and up in 3 to 5, so
    // element 4 checked below is the y of up.
    ALfloat position[3], orientation[6], at[3];
    ALint relative = -1;
    alGetListenerfv(AL_POSITION, position);
    alGetListenerfv(AL_ORIENTATION, orientation);
    alGetSourcefv(source->voiceHandle(), AL_POSITION, at);
    alGetSourcei(source->voiceHandle(), AL_SOURCE_RELATIVE, &relative);
    EXPECT_NEAR(position[0], 1, 1e-4f);
    EXPECT_NEAR(position[1], 2, 1e-4f);
    // Changing the sign of z turns the left-handed position (1, 2, 3) into (1, 2, -3); x and y
    // stay as they are.
    EXPECT_NEAR(position[2], -3, 1e-4f);
    EXPECT_NEAR(orientation[0], 1, 1e-4f);  // forward +X stays +X
    EXPECT_NEAR(orientation[2], 0, 1e-4f);
    EXPECT_NEAR(orientation[4], 1, 1e-4f);  // up stays up
    EXPECT_EQ(relative, AL_FALSE);
    EXPECT_NEAR(at[2], -8, 1e-3f) << "the source is mirrored too";

    source->spatialBlend = 0;
    AudioDevice::Update();
    alGetSourcefv(source->voiceHandle(), AL_POSITION, at);
    alGetSourcei(source->voiceHandle(), AL_SOURCE_RELATIVE, &relative);
    EXPECT_EQ(relative, AL_TRUE) << "a 2D source sits on the listener: no panning";
    // The squared length is near zero only if all three coordinates are. Relative to the listener,
    // that puts the source exactly on it.
    EXPECT_NEAR(at[0] * at[0] + at[1] * at[1] + at[2] * at[2], 0, 1e-6f);
}

TEST_F(AudioTest, OneShotsOverlapUpToTheirLimitAndGiveVoicesBack) {
    auto shot = Tone(0.15f, "shot");
    // The source has no clip of its own: PlayOneShot brings the clip, so all voices counted here
    // are one-shots.
    AudioSource* source = MakeSource(nullptr);
    for (int i = 0; i < 3; ++i) source->PlayOneShot(shot, 0.5f);
    EXPECT_EQ(source->voiceCount(), 3);
    EXPECT_EQ(AudioDevice::voicesInUse(), 3);
    EXPECT_TRUE(source->isPlaying());
    // With the first three this asks for 23 plays in quick succession, so the count stops at the
    // limit rather than at the number requested.
    for (int i = 0; i < 20; ++i) source->PlayOneShot(shot);
    EXPECT_EQ(source->voiceCount(), AudioSource::MAX_ONE_SHOTS) << "the oldest make room for new ones";
    EXPECT_EQ(AudioDevice::voicesInUse(), AudioSource::MAX_ONE_SHOTS);
    // isPlaying covers one-shots too, so it turns false only when the last of them has ended.
    ASSERT_TRUE(WaitFor([&] { return !source->isPlaying(); }));
    AudioDevice::Update();
    EXPECT_EQ(source->voiceCount(), 0);
    EXPECT_EQ(AudioDevice::voicesInUse(), 0);
}

TEST_F(AudioTest, DisabledDeactivatedOrDestroyedSourcesStopAndFreeTheirVoices) {
    auto clip = Tone(0.3f);
    // One way of taking a source out of use, with the name that failure messages show.
    struct Case {
        const char* what;
        std::function<void(AudioSource*)> act;
    };
    for (const Case& c : {Case{"disabled", [](AudioSource* s) { s->SetEnabled(false); }},
             Case{"deactivated", [](AudioSource* s) { s->gameObject()->SetActive(false); }},
             Case{"destroyed", [](AudioSource* s) { Object::DestroyImmediate(s->gameObject()); }}}) {
        AudioSource* source = MakeSource(clip);
        source->loop = true;
        source->Play();
        source->PlayOneShot(clip);
        // Two voices are in use: the looping clip and the one-shot. The loop would never end by
        // itself, so only the action can bring the count to zero.
        ASSERT_EQ(AudioDevice::voicesInUse(), 2) << c.what;
        bool destroyed = std::string(c.what) == "destroyed";
        c.act(source);
        // No update comes between the action and this count, so the voices must be released by the
        // action itself.
        EXPECT_EQ(AudioDevice::voicesInUse(), 0) << c.what;
        // After the destroyed case the pointer is dangling and must not be touched. In the other
        // cases the object still exists and is removed here, before the next round.
        if (!destroyed) {
            EXPECT_FALSE(source->isPlaying()) << c.what;
            Object::DestroyImmediate(source->gameObject());
        }
        AudioDevice::Update();
    }
    // Enabled again, a source with playOnAwake starts over.
    AudioSource* source = MakeSource(clip);
    source->loop = true;
    source->SetEnabled(false);
    // Play is not called here; switching the source on again is what must start it.
    source->SetEnabled(true);
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioTest, WithoutADeviceEverythingIsANoOp) {
    AudioSource* source = MakeSource(Tone(0.2f));
    // The source and its clip were made while the device was open, so this also covers objects
    // that outlive it. TearDown closes the device again, so a second close must do no harm.
    AudioDevice::Close();
    EXPECT_FALSE(AudioDevice::IsOpen());
    source->Play();
    source->PlayOneShot(source->clip);
    source->Pause();
    source->UnPause();
    source->SetTime(0.1f);
    AudioDevice::SetMasterVolume(0.5f);
    AudioDevice::Pause(true);
    AudioDevice::Pause(false);
    AudioDevice::Update();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(AudioDevice::voicesInUse(), 0);
    // The volume is kept although no device is open to apply it to.
    EXPECT_FLOAT_EQ(AudioDevice::masterVolume(), 0.5f);
    source->Stop();
}

}  // namespace platform
