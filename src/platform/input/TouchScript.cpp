#include "platform/resources/Resources.h"
#include "platform/input/TouchScript.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace platform {
namespace {

std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Reads one event entry; `where` is "source: events[i]" and every message starts with it.
class EntryReader {
public:
    EntryReader(const nlohmann::json& entry, std::string where, std::string& error)
        : _entry(entry), _where(std::move(where)), _error(error) {}

    bool Fail(const std::string& field, const std::string& why) {
        _error = _where + (field.empty() ? "" : "." + field) + ": " + why;
        return false;
    }

    bool ReadNumber(const char* field, double& out) {
        auto it = _entry.find(field);
        if (it == _entry.end()) return Fail(field, "missing");
        if (!it->is_number()) return Fail(field, "not a number (" + it->dump() + ")");
        out = it->get<double>();
        if (!std::isfinite(out)) return Fail(field, "not a finite number");
        return true;
    }

    bool ReadPoint(const char* field, Vector2& out) {
        auto it = _entry.find(field);
        if (it == _entry.end()) return Fail(field, "missing");
        if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
            return Fail(field, "expected [x, y] with two numbers, got " + it->dump());
        out = Vector2((*it)[0].get<float>(), (*it)[1].get<float>());
        if (!std::isfinite(out.x) || !std::isfinite(out.y)) return Fail(field, "coordinates out of range");
        return true;
    }

    bool ReadPointer(int& out) {
        auto it = _entry.find("pointer");
        if (it == _entry.end()) return true;
        if (!it->is_number_integer()) return Fail("pointer", "not an integer (" + it->dump() + ")");
        long long id = it->get<long long>();
        if (id < INT_MIN || id > INT_MAX) return Fail("pointer", "out of range (" + it->dump() + ")");
        out = static_cast<int>(id);
        return true;
    }

private:
    const nlohmann::json& _entry;
    std::string _where;
    std::string& _error;
};

}  // namespace

TouchScript::TouchScript(const std::vector<TimedEvent>& events) {
    for (const TimedEvent& e : events) Add(e.time, e.event);
}

TouchScript& TouchScript::Add(double time, const PointerEvent& event) {
    auto at = std::upper_bound(_events.begin(), _events.end(), time,
                               [](double t, const TimedEvent& e) { return t < e.time; });
    _events.insert(at, TimedEvent{time, event});
    return *this;
}

TouchScript& TouchScript::Down(double time, const Vector2& position, int pointer) {
    return Add(time, PointerEvent{PointerEvent::Type::Down, position, pointer});
}

TouchScript& TouchScript::Move(double time, const Vector2& position, int pointer) {
    return Add(time, PointerEvent{PointerEvent::Type::Move, position, pointer});
}

TouchScript& TouchScript::Up(double time, const Vector2& position, int pointer) {
    return Add(time, PointerEvent{PointerEvent::Type::Up, position, pointer});
}

TouchScript& TouchScript::Drag(double time, const Vector2& from, const Vector2& to, double duration, int pointer) {
    duration = std::clamp(duration, 0.0, MAX_DRAG_SECONDS);
    Down(time, from, pointer);
    // The small slack keeps a duration that is a whole number of steps from gaining one more.
    int steps = std::max(1, static_cast<int>(std::ceil(duration / DRAG_STEP - 1e-6)));
    for (int k = 1; k <= steps; ++k) {
        float f = static_cast<float>(k) / static_cast<float>(steps);
        Move(time + duration * k / steps, k == steps ? to : Vector2::LerpUnclamped(from, to, f), pointer);
    }
    return Up(time + duration, to, pointer);
}

bool TouchScript::FromJson(const std::string& text, const std::string& source, TouchScript& out, std::string& error) {
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        error = source + ": not valid JSON (" + e.what() + ")";
        return false;
    }
    if (!root.is_object() || !root.contains("events") || !root["events"].is_array()) {
        error = source + ": expected an object with an \"events\" array";
        return false;
    }
    TouchScript script;
    double previous = 0;
    const nlohmann::json& entries = root["events"];
    for (size_t i = 0; i < entries.size(); ++i) {
        const nlohmann::json& entry = entries[i];
        std::string where = source + ": events[" + std::to_string(i) + "]";
        EntryReader read(entry, where, error);
        if (!entry.is_object()) return read.Fail("", "expected an object, got " + entry.dump());

        double t = 0;
        if (!read.ReadNumber("t", t)) return false;
        if (t < 0) return read.Fail("t", "negative time " + Number(t));
        if (t < previous)
            return read.Fail("t", Number(t) + " is earlier than the previous event's " + Number(previous));
        previous = t;

        auto typeField = entry.find("type");
        if (typeField == entry.end()) return read.Fail("type", "missing");
        if (!typeField->is_string()) return read.Fail("type", "not a string (" + typeField->dump() + ")");
        const std::string type = typeField->get<std::string>();

        int pointer = 0;
        if (!read.ReadPointer(pointer)) return false;

        if (type == "drag") {
            Vector2 from, to;
            double duration = 0;
            if (!read.ReadPoint("from", from) || !read.ReadPoint("to", to) || !read.ReadNumber("duration", duration))
                return false;
            if (duration < 0) return read.Fail("duration", "negative duration " + Number(duration));
            if (duration > MAX_DRAG_SECONDS)
                return read.Fail("duration", Number(duration) + " s is longer than the " + Number(MAX_DRAG_SECONDS) + " s limit");
            script.Drag(t, from, to, duration, pointer);
            continue;
        }

        PointerEvent::Type kind;
        if (type == "down") kind = PointerEvent::Type::Down;
        else if (type == "move") kind = PointerEvent::Type::Move;
        else if (type == "up") kind = PointerEvent::Type::Up;
        else return read.Fail("type", "unknown type \"" + type + "\" (expected down, move, up or drag)");

        double x = 0, y = 0;
        if (!read.ReadNumber("x", x) || !read.ReadNumber("y", y)) return false;
        Vector2 position(static_cast<float>(x), static_cast<float>(y));
        if (!std::isfinite(position.x)) return read.Fail("x", "out of range (" + Number(x) + ")");
        if (!std::isfinite(position.y)) return read.Fail("y", "out of range (" + Number(y) + ")");
        script.Add(t, PointerEvent{kind, position, pointer});
    }
    out = std::move(script);
    return true;
}

bool TouchScript::LoadFile(const std::string& path, TouchScript& out, std::string& error) {
    std::string text;
    if (!Resources::ReadFile(path, text, error)) return false;
    return FromJson(text, path, out, error);
}

}  // namespace platform
