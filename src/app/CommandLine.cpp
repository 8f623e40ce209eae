#include "app/CommandLine.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>

#include "platform/net/HttpClient.h"

namespace Tavrin::App {
namespace {

bool ParseInt(const std::string& text, int64_t& out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

bool ParseUnsigned(const std::string& text, uint64_t& out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size() && !text.empty() && text[0] != '-';
}

bool ParseDouble(const std::string& text, double& out) {
    try {
        size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && std::isfinite(out);
    } catch (...) { return false; }
}

}  // namespace

bool IsValidSceneName(const std::string& name) {
    if (name.empty() || name.size() > MAX_SCENE_NAME) return false;
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!plain) return false;
    }
    return true;
}

std::string UsageText() {
    return "usage: wreckyard [--headless | --offscreen] [--data-dir DIR] [--resources DIR] [--seed N]\n"
           "                 [--fixed-dt S] [--frames N | --seconds S] [--autoplay [--levels N] [--shoot-crowd]]\n"
           "                 [--weapon ID] [--ads none|watched|skipped] [--screenshot FILE] [--snapshots DIR]\n"
           "                 [--backend URL] [--offline] [--trace FILE] [--log FILE] [--profile] [--check-content]\n"
           "                 [--window WxH] [--touch-script FILE] [--preview PATH] [--scene NAME]\n"
           "                 [--import-car FILE --price N [--name NAME]] [--import-scenery FILE [--name NAME]]\n"
           "                 [--version] [--help]\n"
           "\n"
           "  --headless        no window, no GPU, no sound device (tests, the bot, benchmarks)\n"
           "  --offscreen       real rendering without a window (pictures)\n"
           "  --data-dir DIR    where the progress is kept (default $XDG_DATA_HOME/wreckyard,\n"
           "                    else ~/.local/share/wreckyard)\n"
           "  --resources DIR   the content folder (default: resources beside the program)\n"
           "  --seed N          seed of the random generator, so a run can be replayed\n"
           "  --fixed-dt S      simulate every frame as S seconds (headless default 1/30)\n"
           "  --frames N        stop after N frames\n"
           "  --seconds S       stop after S seconds of game time\n"
           "  --autoplay        the built-in player bot plays (--levels N: stop after N levels won)\n"
           "  --shoot-crowd     with --autoplay: the bot also fires at a spectator once per level\n"
           "  --weapon ID       the picker's third offer is this weapon, owned or not (the bot takes it)\n"
           "  --ads A           scripted ads instead of the house ads: none (no ad ready), watched or\n"
           "                    skipped (videos closed early)\n"
           "  --backend URL     the back end's base address (http:// or https://); without it the\n"
           "                    kit's records wait in the outbox beside the progress\n"
           "  --offline         run as a device without network\n"
           "  --snapshots DIR   a picture of the screen one second after every state change\n"
           "  --screenshot FILE write the last frame as PNG\n"
           "  --window WxH      window (and offscreen frame) size in pixels, default 720x1280\n"
           "  --touch-script F  play timed touches from a JSON file (also headless)\n"
           "  --trace FILE      one JSON object a line for each game event\n"
           "  --log FILE        the debug log goes to FILE instead of stderr\n"
           "  --profile         the summary adds the frame-time distribution, each stage's share of the\n"
           "                    frame, start-up time and peak memory (drawing stages are timed by\n"
           "                    finishing the GPU's work after each, so a profiled frame costs a little more)\n"
           "  --check-content   load and check every template, report every problem\n"
           "  --preview PATH    show one template (Vehicules/Cars/Car3...) or a model file (.glb, .gltf)\n"
           "                    lit and turning; a model file's counts go into the summary\n"
           "  --import-car FILE a car modelled as one glTF scene becomes a car of the garage, priced\n"
           "                    --price N coins (60 or more), named --name NAME (default: the file's\n"
           "                    name); it is written into DATA-DIR/mods and listed part by part\n"
           "  --import-scenery FILE  the same for a scenery (nodes \"Ground\", \"platform\" and\n"
           "                    \"Characters\" holding 10 or more spectator places)\n"
           "  --scene NAME      run resources/Scenes/NAME.scene.json instead of the game's Main\n"
           "                    (case does not matter; \"shooter\" is the desktop shooting range:\n"
           "                    WASD / arrows move, the mouse looks, left button fires, the wheel\n"
           "                    sets the power, Escape frees the cursor)\n"
           "  --version         print the version\n"
           "  --help            print this text\n";
}

bool ParseCommandLine(const std::vector<std::string>& args, Options& o, std::string& error) {
    bool sawHeadless = false, sawOffscreen = false, sawScene = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size() || (args[i + 1].size() > 1 && args[i + 1].rfind("--", 0) == 0)) {
                error = flag + " needs a value";
                return false;
            }
            out = args[++i];
            if (out.empty()) {
                error = flag + " needs a non-empty value";
                return false;
            }
            return true;
        };
        std::string v;
        if (flag == "--headless") {
            sawHeadless = true;
            o.mode = RunMode::Headless;
        } else if (flag == "--offscreen") {
            sawOffscreen = true;
            o.mode = RunMode::Offscreen;
        } else if (flag == "--data-dir") {
            if (!value(o.dataDir)) return false;
        } else if (flag == "--resources") {
            if (!value(o.resourcesDir)) return false;
        } else if (flag == "--seed") {
            uint64_t seed = 0;
            if (!value(v)) return false;
            if (!ParseUnsigned(v, seed)) {
                error = "--seed needs a whole number from 0 up, not \"" + v + "\"";
                return false;
            }
            o.seed = seed;
        } else if (flag == "--fixed-dt") {
            double dt = 0;
            if (!value(v)) return false;
            if (!ParseDouble(v, dt) || dt <= 0 || dt > 1) {
                error = "--fixed-dt needs a number of seconds above 0 and at most 1, not \"" + v + "\"";
                return false;
            }
            o.fixedDt = static_cast<float>(dt);
        } else if (flag == "--frames") {
            int64_t n = 0;
            if (!value(v)) return false;
            if (!ParseInt(v, n) || n < 0) {
                error = "--frames needs a whole number from 0 up, not \"" + v + "\"";
                return false;
            }
            o.frames = n;
        } else if (flag == "--seconds") {
            double s = 0;
            if (!value(v)) return false;
            if (!ParseDouble(v, s) || s < 0) {
                error = "--seconds needs a number of seconds from 0 up, not \"" + v + "\"";
                return false;
            }
            o.seconds = s;
        } else if (flag == "--autoplay") {
            o.autoplay = true;
        } else if (flag == "--shoot-crowd") {
            o.shootCrowd = true;
        } else if (flag == "--levels") {
            int64_t n = 0;
            if (!value(v)) return false;
            if (!ParseInt(v, n) || n < 1 || n > 1000000) {
                error = "--levels needs a whole number from 1 up, not \"" + v + "\"";
                return false;
            }
            o.levels = static_cast<int>(n);
        } else if (flag == "--weapon") {
            if (!value(v)) return false;
            bool plain = !v.empty() && v.size() <= 16;
            for (char ch : v) plain = plain && (std::isalnum(static_cast<unsigned char>(ch)) != 0);
            if (!plain) {
                error = "--weapon needs a weapon identifier (letters and digits, like 0 or 2V1), not \"" + v + "\"";
                return false;
            }
            o.weapon = v;
        } else if (flag == "--ads") {
            if (!value(v)) return false;
            if (v != "none" && v != "watched" && v != "skipped") {
                error = "--ads needs none, watched or skipped, not \"" + v + "\"";
                return false;
            }
            o.ads = v;
        } else if (flag == "--backend") {
            if (!value(v)) return false;
            std::string why;
            if (!platform::HttpClient::IsAllowedUrl(v, &why)) {
                error =
                    "--backend needs an http:// or https:// address like http://127.0.0.1:8080, not \"" + v + "\" (" + why + ")";
                return false;
            }
            o.backend = v;
        } else if (flag == "--offline") {
            o.offline = true;
        } else if (flag == "--snapshots") {
            if (!value(o.snapshots)) return false;
        } else if (flag == "--screenshot") {
            if (!value(o.screenshot)) return false;
        } else if (flag == "--touch-script") {
            if (!value(o.touchScript)) return false;
        } else if (flag == "--window") {
            if (!value(v)) return false;
            size_t x = v.find('x');
            int64_t w = 0, h = 0;
            if (x == std::string::npos || !ParseInt(v.substr(0, x), w) || !ParseInt(v.substr(x + 1), h) || w < 64 || h < 64 ||
                w > 8192 || h > 8192) {
                error = "--window needs a size like 720x1280 (64 to 8192 pixels a side), not \"" + v + "\"";
                return false;
            }
            o.windowWidth = static_cast<int>(w);
            o.windowHeight = static_cast<int>(h);
        } else if (flag == "--trace") {
            if (!value(o.trace)) return false;
        } else if (flag == "--log") {
            if (!value(o.log)) return false;
        } else if (flag == "--preview") {
            if (!value(o.preview)) return false;
        } else if (flag == "--scene") {
            if (!value(v)) return false;
            if (!IsValidSceneName(v)) {
                error = "--scene needs a scene name of letters, digits, '_' and '-' (at most " + std::to_string(MAX_SCENE_NAME) +
                    "), not \"" + v + "\"";
                return false;
            }
            o.scene = v;
            sawScene = true;
        } else if (flag == "--profile") {
            o.profile = true;
        } else if (flag == "--import-car") {
            if (!value(o.importCar)) return false;
        } else if (flag == "--import-scenery") {
            if (!value(o.importScenery)) return false;
        } else if (flag == "--price") {
            int64_t price = 0;
            if (!value(v)) return false;
            if (!ParseInt(v, price) || price < 0 || price > INT32_MAX) {
                error = "--price needs a whole number of coins, not \"" + v + "\"";
                return false;
            }
            o.price = static_cast<int>(price);
        } else if (flag == "--name") {
            if (!value(o.importName)) return false;
        } else if (flag == "--check-content") {
            o.checkContent = true;
        } else if (flag == "--version") {
            o.version = true;
        } else if (flag == "--help" || flag == "-h") {
            o.help = true;
        } else {
            error = "unknown flag \"" + flag + "\"";
            return false;
        }
    }
    if (sawHeadless && sawOffscreen) {
        error = "--headless and --offscreen exclude each other";
        return false;
    }
    if (o.frames && o.seconds) {
        error = "give --frames or --seconds, not both";
        return false;
    }
    if (sawScene && !o.preview.empty()) {
        error = "--scene and --preview exclude each other";
        return false;
    }
    if (!o.importCar.empty() && !o.importScenery.empty()) {
        error = "--import-car and --import-scenery exclude each other";
        return false;
    }
    if (!o.importCar.empty() && !o.price) {
        error = "--import-car needs --price N (the car's price in coins)";
        return false;
    }
    if (o.price && o.importCar.empty()) {
        error = "--price only applies with --import-car";
        return false;
    }
    if (!o.importName.empty() && o.importCar.empty() && o.importScenery.empty()) {
        error = "--name only applies with --import-car or --import-scenery";
        return false;
    }
    if (o.levels && !o.autoplay) {
        error = "--levels only applies with --autoplay";
        return false;
    }
    if (o.shootCrowd && !o.autoplay) {
        error = "--shoot-crowd only applies with --autoplay";
        return false;
    }
    if (!o.snapshots.empty() && o.mode == RunMode::Headless) {
        error = "--snapshots needs rendering: use --offscreen or a window, not --headless";
        return false;
    }
    if (!o.screenshot.empty() && o.mode == RunMode::Headless) {
        error = "--screenshot needs rendering: use --offscreen or a window, not --headless";
        return false;
    }
    return true;
}

}  // namespace Tavrin::App
