/*
 * Turns calls from code or JSON text into one list of pointer events ordered by time. Calls from
 * code go through Add or Drag into Merge, which joins each batch to the sorted list. JSON goes
 * through FromJson, which checks the entries one by one with an EntryReader, gathers their events
 * in a local vector and sorts that once at the end. Both routes share ExpandDrag, so a drag gives
 * the same down, moves and up either way. The sorts and merges are stable, because events at equal
 * times must stay in the order they were given.
 */
#include "platform/input/TouchScript.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/resources/JsonText.h"
#include "platform/resources/Resources.h"

namespace platform {
namespace {

bool FitsFloat(double v) { return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max(); }

// Six significant digits at most, so the longest result fits the buffer with room to spare.
std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Reads one event entry; `where` is "source: events[i]" and every message starts with it.
class EntryReader {
public:
    // Keeps references to the entry and the error string, so both must outlive the reader;
    // FromJson makes a new one for each entry.
    EntryReader(const nlohmann::json& entry, std::string where, std::string& error)
            : _entry(entry), _where(std::move(where)), _error(error) {}

    // Returns false so that a caller can report and leave in one statement. With a field the
    // message reads "source: events[2].t: missing"; an empty field blames the entry as a whole,
    // "source: events[2]: ...".
    bool Fail(const std::string& field, const std::string& why) {
        _error = _where + (field.empty() ? "" : "." + field) + ": " + why;
        return false;
    }

    // `out` is already overwritten when the finite check fails, so callers must not use it after
    // false.
    bool ReadNumber(const char* field, double& out) {
        auto it = _entry.find(field);
        if (it == _entry.end()) return Fail(field, "missing");
        if (!it->is_number()) return Fail(field, "not a number (" + JsonText::Describe(*it) + ")");
        out = it->get<double>();
        if (!std::isfinite(out)) return Fail(field, "not a finite number");
        return true;
    }

    bool ReadPoint(const char* field, Vector2& out) {
        auto it = _entry.find(field);
        if (it == _entry.end()) return Fail(field, "missing");
        if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
            return Fail(field, "expected [x, y] with two numbers, got " + JsonText::Describe(*it));
        double x = (*it)[0].get<double>(), y = (*it)[1].get<double>();
        // Beyond a float's range the conversion itself is undefined, so it is checked on the double.
        if (!FitsFloat(x) || !FitsFloat(y)) return Fail(field, "coordinates out of range");
        out = Vector2(static_cast<float>(x), static_cast<float>(y));
        return true;
    }

    // The field is optional: when absent, `out` keeps the caller's default and the read succeeds.
    bool ReadPointer(int& out) {
        auto it = _entry.find("pointer");
        if (it == _entry.end()) return true;
        if (!it->is_number_integer()) return Fail("pointer", "not an integer (" + JsonText::Describe(*it) + ")");
        // Unsigned above LLONG_MAX would read back negative, and could land inside the range.
        if (it->is_number_unsigned() && it->get<unsigned long long>() > static_cast<unsigned long long>(INT_MAX))
            return Fail("pointer", "out of range (" + JsonText::Describe(*it) + ")");
        // Unsigned values above INT_MAX are gone by now, so this conversion is exact and the range
        // test mainly catches signed values, such as those below INT_MIN.
        long long id = it->get<long long>();
        if (id < INT_MIN || id > INT_MAX) return Fail("pointer", "out of range (" + JsonText::Describe(*it) + ")");
        out = static_cast<int>(id);
        return true;
    }

private:
    const nlohmann::json& _entry;
    std::string _where;
    std::string& _error;
};

}  // namespace

TouchScript::TouchScript(const std::vector<TimedEvent>& events) : _events(events) {
    std::stable_sort(_events.begin(), _events.end(), [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; });
}

// A batch of one is sorted by nature, which meets Merge's precondition.
TouchScript& TouchScript::Add(double time, const PointerEvent& event) { return Merge({TimedEvent{time, event}}); }

// `sorted` must already be in time order, since inplace_merge needs both halves sorted. Adding
// times 1 and 3 to a list of 0, 2 gives 0, 2, 1, 3 after the append and 0, 1, 2, 3 after the
// merge.
TouchScript& TouchScript::Merge(std::vector<TimedEvent> sorted) {
    // Appending then merging keeps loading linear however the batches overlap (inserting each event
    // into the middle was quadratic), and is stable: equal times keep the order they were added in.
    size_t old = _events.size();
    _events.insert(_events.end(), std::make_move_iterator(sorted.begin()), std::make_move_iterator(sorted.end()));
    auto earlier = [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; };
    // The two size tests guard the indexing against an empty list and an empty batch. A batch that
    // starts at or after the old last event is already in place, so adding in time order skips the
    // merge.
    if (old > 0 && old < _events.size() && _events[old].time < _events[old - 1].time)
        std::inplace_merge(_events.begin(), _events.begin() + static_cast<std::ptrdiff_t>(old), _events.end(), earlier);
    return *this;
}

// Appends to `out` without sorting it; callers merge or sort afterwards. A duration of 0.1 gives 3
// steps, so five events: the down, moves at about 0.033, 0.067 and 0.1, and the up. A zero
// duration still gives one move, with all three events at the same time, and only their order here
// keeps the down first.
void TouchScript::ExpandDrag(
    double time, const Vector2& from, const Vector2& to, double duration, int pointer, std::vector<TimedEvent>& out) {
    duration = std::clamp(duration, 0.0, MAX_DRAG_SECONDS);
    out.push_back(TimedEvent{time, PointerEvent{PointerEvent::Type::Down, from, pointer}});
    // The small slack keeps a duration that is a whole number of steps from gaining one more.
    int steps = std::max(1, static_cast<int>(std::ceil(duration / DRAG_STEP - 1e-6)));
    // Starts at 1 because the Down already covers the starting point.
    for (int k = 1; k <= steps; ++k) {
        float f = static_cast<float>(k) / static_cast<float>(steps);
        // The last move uses `to` itself, not an interpolated point, so rounding cannot leave it
        // slightly off the position of the Up.
        out.push_back(TimedEvent{time + duration * k / steps,
            PointerEvent{PointerEvent::Type::Move, k == steps ? to : Vector2::LerpUnclamped(from, to, f), pointer}});
    }
    out.push_back(TimedEvent{time + duration, PointerEvent{PointerEvent::Type::Up, to, pointer}});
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
    std::vector<TimedEvent> events;
    ExpandDrag(time, from, to, duration, pointer, events);
    return Merge(std::move(events));
}

// Stops at the first broken entry, and its message is the one left in `error`.
bool TouchScript::FromJson(const std::string& text, const std::string& source, TouchScript& out, std::string& error) {
    nlohmann::json root;
    if (!JsonText::Parse(text, source, root, error)) return false;
    if (!root.is_object() || !root.contains("events") || !root["events"].is_array()) {
        error = source + ": expected an object with an \"events\" array";
        return false;
    }
    // Collected in file order, then sorted once: drags overlap the events after them.
    std::vector<TimedEvent> events;
    // Starting from 0 lets the first entry have any time that passes the negative check. Equal
    // times are accepted.
    double previous = 0;
    const nlohmann::json& entries = root["events"];
    for (size_t i = 0; i < entries.size(); ++i) {
        const nlohmann::json& entry = entries[i];
        std::string where = source + ": events[" + std::to_string(i) + "]";
        // Made before the object check so that even an entry of the wrong kind is reported with
        // its index.
        EntryReader read(entry, where, error);
        if (!entry.is_object()) return read.Fail("", "expected an object, got " + JsonText::Describe(entry));

        double t = 0;
        if (!read.ReadNumber("t", t)) return false;
        if (t < 0) return read.Fail("t", "negative time " + Number(t));
        if (t < previous) return read.Fail("t", Number(t) + " is earlier than the previous event's " + Number(previous));
        // For a drag this is its start, not its end, so the next entry may fall inside it: after a
        // drag at 1.0 lasting 0.5, an event at 1.2 is valid and the final sort places it among the
        // moves.
        previous = t;

        auto typeField = entry.find("type");
        if (typeField == entry.end()) return read.Fail("type", "missing");
        if (!typeField->is_string()) return read.Fail("type", "not a string (" + JsonText::Describe(*typeField) + ")");
        const std::string type = typeField->get<std::string>();

        int pointer = 0;
        if (!read.ReadPointer(pointer)) return false;

        if (type == "drag") {
            Vector2 from, to;
            double duration = 0;
            if (!read.ReadPoint("from", from) || !read.ReadPoint("to", to) || !read.ReadNumber("duration", duration))
                return false;
            if (duration < 0) return read.Fail("duration", "negative duration " + Number(duration));
            // Checked here because ExpandDrag would silently shorten the drag instead of reporting
            // it.
            if (duration > MAX_DRAG_SECONDS)
                return read.Fail("duration", Number(duration) + " s is longer than the " + Number(MAX_DRAG_SECONDS) + " s limit");
            ExpandDrag(t, from, to, duration, pointer, events);
            continue;
        }

        PointerEvent::Type kind;
        if (type == "down")
            kind = PointerEvent::Type::Down;
        else if (type == "move")
            kind = PointerEvent::Type::Move;
        else if (type == "up")
            kind = PointerEvent::Type::Up;
        else
            return read.Fail("type", "unknown type \"" + type + "\" (expected down, move, up or drag)");

        double x = 0, y = 0;
        if (!read.ReadNumber("x", x) || !read.ReadNumber("y", y)) return false;
        // Checked before the casts below, as ReadNumber only ensures the double is finite: 1e300
        // passes there but does not fit a float.
        if (!FitsFloat(x)) return read.Fail("x", "out of range (" + Number(x) + ")");
        if (!FitsFloat(y)) return read.Fail("y", "out of range (" + Number(y) + ")");
        events.push_back(TimedEvent{t, PointerEvent{kind, Vector2(static_cast<float>(x), static_cast<float>(y)), pointer}});
    }
    std::stable_sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; });
    TouchScript script;
    script._events = std::move(events);
    // The only write to `out`, reached once every entry has passed.
    out = std::move(script);
    return true;
}

// The path doubles as the source name, so parse errors name the file.
bool TouchScript::LoadFile(const std::string& path, TouchScript& out, std::string& error) {
    std::string text;
    if (!Resources::ReadFile(path, text, error)) return false;
    return FromJson(text, path, out, error);
}

}  // namespace platform
