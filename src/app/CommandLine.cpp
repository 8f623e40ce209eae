/*
 * Turns the program's argument words into an Options record, or stops at the first fault with a
 * message for the user. ParseCommandLine walks the words from left to right: ReadFlag finds the
 * row for a word, TakeValue fetches its argument if the row names one, and the row's apply
 * function converts and range-checks the text before storing it. The names of the flags met are
 * collected beside the options, because some rules ask what was typed and not what it left behind.
 * Those rules run after the last word, so flags that depend on each other may come in either
 * order. The help text is built from the same rows.
 */
#include "app/CommandLine.h"

// The flags are one table: each row names a flag, the argument it takes, what it sets and its line in
// the usage text, so the parser, the help and the error messages cannot drift apart. The rules about
// flags that need or exclude each other are a second, smaller table checked once every flag is read.

#include <cctype>
#include <charconv>
#include <cmath>
#include <set>
#include <string_view>
#include <utility>

#include "platform/net/HttpClient.h"

namespace Tavrin::App {
namespace {

// The end pointer must reach the end of the text, so "12x" fails although from_chars reads the 12.
// Empty text, a leading blank or "+", and numbers beyond 64 bits fail as well.
bool ParseInt(const std::string& text, int64_t& out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// Covers the whole range up to 2^64-1, which ParseInt cannot. A minus sign is refused, so "-1"
// does not wrap round to a huge number.
bool ParseUnsigned(const std::string& text, uint64_t& out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size() && !text.empty() && text[0] != '-';
}

// stod throws when there is no number or it is out of range, and the catch turns both into a plain
// false. It also accepts "inf" and "nan", which isfinite turns away, so callers can compare the
// result with their limits.
bool ParseDouble(const std::string& text, double& out) {
    try {
        size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && std::isfinite(out);
    } catch (...) { return false; }
}

// Stores a flag's value in the options; false with `need` set to what the flag needs when the value
// does not do. A switch (a flag without argument) gets an empty value.
using Apply = bool (*)(Options& o, const std::string& value, std::string& need);

// Lets a setter record its reason and fail in one return statement. The text has to fit between
// "needs" and "not" in the sentence ReadFlag builds, as in: --seed needs a whole number from 0 up,
// not "abc".
bool Refuse(std::string& need, std::string what) {
    need = std::move(what);
    return false;
}

// One row of the flag table. The views point at string literals, which is what lets the table be
// constexpr. An empty argument also tells ReadFlag to leave the next word alone, so a flag that
// takes a value must name it here even if its usage is empty.
struct Flag {
    std::string_view name;
    std::string_view argument;  // "" for a switch; otherwise its name in the usage text
    Apply apply;
    std::string_view usage;  // its description in the usage text, lines split by '\n'; "" = not listed alone
};

// 0 is a seed like any other: the option is an optional, so "seed 0" and "no seed given" stay
// apart.
bool SetSeed(Options& o, const std::string& v, std::string& need) {
    uint64_t seed = 0;
    if (!ParseUnsigned(v, seed)) return Refuse(need, "a whole number from 0 up");
    o.seed = seed;
    return true;
}

// The value must be a decimal number: "1/30" is refused because stod stops at the slash after one
// of four characters, while "0.0333" passes.
bool SetFixedDt(Options& o, const std::string& v, std::string& need) {
    double dt = 0;
    if (!ParseDouble(v, dt) || dt <= 0 || dt > 1) return Refuse(need, "a number of seconds above 0 and at most 1");
    o.fixedDt = static_cast<float>(dt);
    return true;
}

// 0 is accepted and counts as given, since the rule against --seconds asks whether the optional is
// set and not whether it is above zero.
bool SetFrames(Options& o, const std::string& v, std::string& need) {
    int64_t n = 0;
    if (!ParseInt(v, n) || n < 0) return Refuse(need, "a whole number from 0 up");
    o.frames = n;
    return true;
}

bool SetSeconds(Options& o, const std::string& v, std::string& need) {
    double s = 0;
    if (!ParseDouble(v, s) || s < 0) return Refuse(need, "a number of seconds from 0 up");
    o.seconds = s;
    return true;
}

// The upper limit is tested on the 64-bit number, so the cast to int below cannot lose anything.
bool SetLevels(Options& o, const std::string& v, std::string& need) {
    int64_t n = 0;
    if (!ParseInt(v, n) || n < 1 || n > 1000000) return Refuse(need, "a whole number from 1 up");
    o.levels = static_cast<int>(n);
    return true;
}

// Checks only the form of the identifier, not whether such a weapon exists. The cast to unsigned
// char is needed because isalnum is undefined for negative char values, which bytes outside ASCII
// can have.
bool SetWeapon(Options& o, const std::string& v, std::string& need) {
    bool plain = !v.empty() && v.size() <= 16;
    for (char ch : v) plain = plain && (std::isalnum(static_cast<unsigned char>(ch)) != 0);
    if (!plain) return Refuse(need, "a weapon identifier (letters and digits, like 0 or 2V1)");
    o.weapon = v;
    return true;
}

bool SetAds(Options& o, const std::string& v, std::string& need) {
    if (v != "none" && v != "watched" && v != "skipped") return Refuse(need, "none, watched or skipped");
    o.ads = v;
    return true;
}

// The URL check supplies its own reason, which is put in brackets after the general hint so the
// user sees what was wrong with this address.
bool SetBackend(Options& o, const std::string& v, std::string& need) {
    std::string why;
    if (!platform::HttpClient::IsAllowedUrl(v, &why))
        return Refuse(need, "an http:// or https:// address like http://127.0.0.1:8080 (" + why + ")");
    o.backend = v;
    return true;
}

// Splits at the first 'x': "720x1280" gives 720 and 1280, while "720x1280x2" leaves "1280x2" for
// the height, which ParseInt refuses. The test for a missing 'x' must come first, because the
// substr calls rely on a real position. The limits are checked on 64-bit values before the casts
// to int.
bool SetWindow(Options& o, const std::string& v, std::string& need) {
    size_t x = v.find('x');
    int64_t w = 0, h = 0;
    if (x == std::string::npos || !ParseInt(v.substr(0, x), w) || !ParseInt(v.substr(x + 1), h) || w < 64 || h < 64 || w > 8192 ||
        h > 8192)
        return Refuse(need, "a size like 720x1280 (64 to 8192 pixels a side)");
    o.windowWidth = static_cast<int>(w);
    o.windowHeight = static_cast<int>(h);
    return true;
}

bool SetScene(Options& o, const std::string& v, std::string& need) {
    if (!IsValidSceneName(v))
        return Refuse(need, "a scene name of letters, digits, '_' and '-' (at most " + std::to_string(MAX_SCENE_NAME) + ")");
    o.scene = v;
    return true;
}

// Accepts whatever fits a non-negative int. A price of 0 is stored as given, so it satisfies the
// rule that --import-car needs a price; the importer's own minimum is not applied here.
bool SetPrice(Options& o, const std::string& v, std::string& need) {
    int64_t price = 0;
    if (!ParseInt(v, price) || price < 0 || price > INT32_MAX) return Refuse(need, "a whole number of coins");
    o.price = static_cast<int>(price);
    return true;
}

// A flag whose value is kept as given (a path, a name).
template <std::string Options::*field>
bool SetText(Options& o, const std::string& v, std::string&) {
    // The member pointer is a template argument, so each option gets a plain function whose
    // address fits in the table. TakeValue has already refused an empty value, so an empty string
    // in the options still means that the flag was not given.
    o.*field = v;
    return true;
}

// A switch that turns one option on.
template <bool Options::*field>
bool TurnOn(Options& o, const std::string&, std::string&) {
    o.*field = true;
    return true;
}

// Each mode flag overwrites the one before it. The clash of --headless with --offscreen is
// therefore found through the set of flags seen, as the mode itself remembers only the last.
template <RunMode mode>
bool SetMode(Options& o, const std::string&, std::string&) {
    o.mode = mode;
    return true;
}

// In the order of the usage text.
constexpr Flag FLAGS[] = {
    {"--headless", "", SetMode<RunMode::Headless>, "no window, no GPU, no sound device (tests, the bot, benchmarks)"},
    {"--offscreen", "", SetMode<RunMode::Offscreen>, "real rendering without a window (pictures)"},
    {"--data-dir", "DIR", SetText<&Options::dataDir>,
        "where the progress is kept (default $XDG_DATA_HOME/wreckyard,\nelse ~/.local/share/wreckyard)"},
    {"--resources", "DIR", SetText<&Options::resourcesDir>, "the content folder (default: resources beside the program)"},
    {"--seed", "N", SetSeed, "seed of the random generator, so a run can be replayed"},
    {"--fixed-dt", "S", SetFixedDt, "simulate every frame as S seconds (headless default 1/30)"},
    {"--frames", "N", SetFrames, "stop after N frames"},
    {"--seconds", "S", SetSeconds, "stop after S seconds of game time"},
    {"--autoplay", "", TurnOn<&Options::autoplay>, "the built-in player bot plays (--levels N: stop after N levels won)"},
    {"--levels", "N", SetLevels, ""},
    {"--shoot-crowd", "", TurnOn<&Options::shootCrowd>, "with --autoplay: the bot also fires at a spectator once per level"},
    {"--weapon", "ID", SetWeapon, "the picker's third offer is this weapon, owned or not (the bot takes it)"},
    {"--ads", "A", SetAds,
        "scripted ads instead of the house ads: none (no ad ready), watched or\nskipped (videos closed early)"},
    {"--backend", "URL", SetBackend,
        "the back end's base address (http:// or https://); without it the\nkit's records wait in the outbox beside the "
        "progress"},
    {"--offline", "", TurnOn<&Options::offline>, "run as a device without network"},
    {"--snapshots", "DIR", SetText<&Options::snapshots>, "a picture of the screen one second after every state change"},
    {"--screenshot", "FILE", SetText<&Options::screenshot>, "write the last frame as PNG"},
    {"--window", "WxH", SetWindow, "window (and offscreen frame) size in pixels, default 720x1280"},
    {"--touch-script", "F", SetText<&Options::touchScript>, "play timed touches from a JSON file (also headless)"},
    {"--trace", "FILE", SetText<&Options::trace>, "one JSON object a line for each game event"},
    {"--log", "FILE", SetText<&Options::log>, "the debug log goes to FILE instead of stderr"},
    {"--profile", "", TurnOn<&Options::profile>,
        "the summary adds the frame-time distribution, each stage's share of the\nframe, start-up time and peak memory "
        "(drawing stages are timed by\nfinishing the GPU's work after each, so a profiled frame costs a little more)"},
    {"--check-content", "", TurnOn<&Options::checkContent>, "load and check every template, report every problem"},
    {"--preview", "PATH", SetText<&Options::preview>,
        "show one template (Vehicules/Cars/Car3...) or a model file (.glb, .gltf)\nlit and turning; a model file's counts go "
        "into the summary"},
    {"--import-car", "FILE", SetText<&Options::importCar>,
        "a car modelled as one glTF scene becomes a car of the garage, priced\n--price N coins (60 or more), named --name NAME "
        "(default: the file's\nname); it is written into DATA-DIR/mods and listed part by part"},
    {"--price", "N", SetPrice, ""},
    {"--name", "NAME", SetText<&Options::importName>, ""},
    {"--import-scenery", "FILE", SetText<&Options::importScenery>,
        "the same for a scenery (nodes \"Ground\", \"platform\" and\n\"Characters\" holding 10 or more spectator places)"},
    {"--scene", "NAME", SetScene,
        "run resources/Scenes/NAME.scene.json instead of the game's Main\n(case does not matter; \"shooter\" is the desktop "
        "shooting range:\nWASD / arrows move, the mouse looks, left button fires, the wheel\nsets the power, Escape frees the "
        "cursor)"},
    {"--version", "", TurnOn<&Options::version>, "print the version"},
    {"--help", "", TurnOn<&Options::help>, "print this text"},
    {"-h", "", TurnOn<&Options::help>, ""},
};

// Names are compared exactly, including case, and a value cannot be joined on: "--seed=5" is an
// unknown flag. The pointer refers to the static table and stays valid.
const Flag* FindFlag(std::string_view name) {
    for (const Flag& flag : FLAGS)
        if (flag.name == name) return &flag;
    return nullptr;
}

using Seen = std::set<std::string_view>;

// Flags that need or exclude others, checked in this order once the whole command line is read.
struct Rule {
    // Returns true when the rule is violated, not when it is kept. Lambdas used here must not
    // capture anything, or they would not convert to this function pointer.
    bool (*broken)(const Options& o, const Seen& seen);
    std::string_view message;
};

// Rules read the options where an unset value can be told from a given one. They look in the seen
// set where it cannot: scene starts as "Main", so its value does not show whether --scene was
// typed.
constexpr Rule RULES[] = {
    {[](const Options&, const Seen& s) { return s.count("--headless") && s.count("--offscreen"); },
        "--headless and --offscreen exclude each other"},
    {[](const Options& o, const Seen&) { return o.frames && o.seconds; }, "give --frames or --seconds, not both"},
    {[](const Options& o, const Seen& s) { return s.count("--scene") && !o.preview.empty(); },
        "--scene and --preview exclude each other"},
    {[](const Options& o, const Seen&) { return !o.importCar.empty() && !o.importScenery.empty(); },
        "--import-car and --import-scenery exclude each other"},
    {[](const Options& o, const Seen&) { return !o.importCar.empty() && !o.price; },
        "--import-car needs --price N (the car's price in coins)"},
    {[](const Options& o, const Seen&) { return o.price && o.importCar.empty(); }, "--price only applies with --import-car"},
    {[](const Options& o, const Seen&) { return !o.importName.empty() && o.importCar.empty() && o.importScenery.empty(); },
        "--name only applies with --import-car or --import-scenery"},
    {[](const Options& o, const Seen&) { return o.levels && !o.autoplay; }, "--levels only applies with --autoplay"},
    {[](const Options& o, const Seen&) { return o.shootCrowd && !o.autoplay; }, "--shoot-crowd only applies with --autoplay"},
    {[](const Options& o, const Seen&) { return !o.snapshots.empty() && o.mode == RunMode::Headless; },
        "--snapshots needs rendering: use --offscreen or a window, not --headless"},
    {[](const Options& o, const Seen&) { return !o.screenshot.empty() && o.mode == RunMode::Headless; },
        "--screenshot needs rendering: use --offscreen or a window, not --headless"},
};

// The argument after flag `i`; false with `error` set when there is none (the next word is a flag) or
// it is empty.
bool TakeValue(const std::vector<std::string>& args, size_t& i, std::string& value, std::string& error) {
    // Bound to the flag's own word before i moves on, so the message for an empty value still
    // names the flag and not the value.
    const std::string& flag = args[i];
    // Only a double dash marks the next word as a flag. A single dash is taken as a value, so
    // "--seed -1" reaches SetSeed and gets the message about its range.
    if (i + 1 >= args.size() || (args[i + 1].size() > 1 && args[i + 1].rfind("--", 0) == 0)) {
        error = flag + " needs a value";
        return false;
    }
    // Leaves i on the value; the loop in ParseCommandLine then steps to the word after it.
    value = args[++i];
    if (value.empty()) {
        error = flag + " needs a non-empty value";
        return false;
    }
    return true;
}

// Reads flag `i` (and its argument) into the options.
bool ReadFlag(const std::vector<std::string>& args, size_t& i, Options& o, Seen& seen, std::string& error) {
    const Flag* flag = FindFlag(args[i]);
    if (!flag) {
        error = "unknown flag \"" + args[i] + "\"";
        return false;
    }
    // Stores the table's view of the name, whose literal outlives the set.
    seen.insert(flag->name);
    std::string value, need;
    // Must come before apply, which for a switch receives the value still empty.
    if (!flag->argument.empty() && !TakeValue(args, i, value, error)) return false;
    if (flag->apply(o, value, need)) return true;
    error = std::string(flag->name) + " needs " + need + ", not \"" + value + "\"";
    return false;
}

// Reports the first broken rule in table order, so a command line breaking several shows one
// message at a time.
bool CheckRules(const Options& o, const Seen& seen, std::string& error) {
    for (const Rule& rule : RULES) {
        if (rule.broken(o, seen)) {
            error = rule.message;
            return false;
        }
    }
    return true;
}

// "  --flag ARG" padded to the description column, then the description, its later lines indented.
std::string UsageLine(const Flag& flag) {
    // "  --seed N" is 10 characters long and gets 10 blanks. "  --import-scenery FILE" is 23,
    // already past the column, so two blanks keep the description apart from it.
    constexpr size_t COLUMN = 20;
    std::string line = "  " + std::string(flag.name);
    if (!flag.argument.empty()) line += " " + std::string(flag.argument);
    line += line.size() < COLUMN ? std::string(COLUMN - line.size(), ' ') : std::string("  ");
    for (char c : flag.usage) line += c == '\n' ? "\n" + std::string(COLUMN, ' ') : std::string(1, c);
    return line + "\n";
}

}  // namespace

// Spells out the ASCII ranges instead of using isalnum, so the locale cannot widen them. Dots and
// slashes are refused, which keeps a name such as "../x" from leading out of the scenes folder.
bool IsValidSceneName(const std::string& name) {
    if (name.empty() || name.size() > MAX_SCENE_NAME) return false;
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!plain) return false;
    }
    return true;
}

// The synopsis at the top is written by hand and only the list below it comes from the table, so a
// new flag has to be added to both.
std::string UsageText() {
    std::string text =
        "usage: wreckyard [--headless | --offscreen] [--data-dir DIR] [--resources DIR] [--seed N]\n"
        "                 [--fixed-dt S] [--frames N | --seconds S] [--autoplay [--levels N] [--shoot-crowd]]\n"
        "                 [--weapon ID] [--ads none|watched|skipped] [--screenshot FILE] [--snapshots DIR]\n"
        "                 [--backend URL] [--offline] [--trace FILE] [--log FILE] [--profile] [--check-content]\n"
        "                 [--window WxH] [--touch-script FILE] [--preview PATH] [--scene NAME]\n"
        "                 [--import-car FILE --price N [--name NAME]] [--import-scenery FILE [--name NAME]]\n"
        "                 [--version] [--help]\n"
        "\n";
    for (const Flag& flag : FLAGS)
        if (!flag.usage.empty()) text += UsageLine(flag);
    return text;
}

// The first word is already read as a flag, so the caller must leave out the program's name. The
// options are not reset: on failure they hold what the earlier flags set, and a repeated flag
// keeps its last value.
bool ParseCommandLine(const std::vector<std::string>& args, Options& o, std::string& error) {
    Seen seen;
    for (size_t i = 0; i < args.size(); ++i)
        if (!ReadFlag(args, i, o, seen, error)) return false;
    return CheckRules(o, seen, error);
}

}  // namespace Tavrin::App
