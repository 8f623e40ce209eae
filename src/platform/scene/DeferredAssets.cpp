/*
 * Keeps asset fields of an inert scene's components as unread JSON values, and reads them into a
 * component later. Defer fills one record per component; CarryTo serves a copy, and either reads
 * the values into it or hands them to the keeper of the copy's own inert scene; LoadAll reads
 * everything into the original components and empties the store. Find ties these together: it
 * looks up a record by address and then checks that its owner is still that object.
 */
#include "platform/scene/DeferredAssets.h"

#include "platform/debug/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeInfo.h"

namespace platform {

namespace {
std::string Describe(const std::string& where, const FieldInfo& field, const std::string& why) {
    return where + ": field \"" + field.name + "\" (" + field.typeName() + "): " + why;
}
}  // namespace

DeferredAssets* DeferredAssets::Of(const Component& component) {
    const GameObject* object = component.gameObject();
    Scene* scene = object ? object->scene() : nullptr;
    // A live scene keeps nothing deferred, so the answer there is null, as it is for a component
    // with no object or scene.
    return scene && !scene->isLive() ? scene->FindSystem<DeferredAssets>() : nullptr;
}

void DeferredAssets::Defer(Component& component, const FieldInfo& field, const nlohmann::json& value, const std::string& where) {
    Record* record = Find(component);
    if (!record) {
        // The index holds a position rather than a pointer, since _records may reallocate as it
        // grows. When the address belonged to a destroyed component, this overwrites the old index
        // entry and leaves the old record behind with a null owner, which LoadAll and count skip.
        _index[&component] = _records.size();
        _records.push_back(Record{&component, {}});
        record = &_records.back();
    }
    for (Entry& entry : record->entries)
        if (entry.field == &field) {
            // Deferring the same field again replaces the value and clears both flags, so the new
            // path gets its own chance to load and be reported.
            entry = Entry{&field, value, where};
            return;
        }
    record->entries.push_back(Entry{&field, value, where});
}

bool DeferredAssets::Load(Entry& entry, Component& into, std::string& error) {
    // Asset fields resolve no references: the reader needs no more than the file for messages.
    FieldReadContext context{entry.where, {}};
    std::string why;
    if (entry.field->read(into, entry.value, context, why)) return true;
    error = Describe(entry.where, *entry.field, why);
    return false;
}

void DeferredAssets::CarryTo(const Component& source, Component& copy) {
    Record* record = Find(source);
    if (!record) return;
    Scene* target = copy.gameObject() ? copy.gameObject()->scene() : nullptr;
    if (!target) return;
    if (!target->isLive()) {
        // A copy taken before the keeper grows: it may be this very system.
        const std::vector<Entry> entries = record->entries;
        DeferredAssets& keeper = target->GetSystem<DeferredAssets>();
        for (const Entry& entry : entries) keeper.Defer(copy, *entry.field, entry.value, entry.where);
        return;
    }
    for (Entry& entry : record->entries) {
        // The flag sits on the source's entry, so a path that failed for one live copy is neither
        // read nor logged for the next.
        if (entry.failed) continue;
        std::string error;
        if (Load(entry, copy, error)) continue;
        entry.failed = true;
        Debug::LogError(error);
    }
}

std::vector<std::string> DeferredAssets::LoadAll() {
    std::vector<std::string> problems;
    for (Record& record : _records) {
        Component* owner = record.owner.get();
        // The owner may have been destroyed since the field was deferred.
        if (!owner) continue;
        for (Entry& entry : record.entries) {
            std::string error;
            if (!Load(entry, *owner, error)) problems.push_back(error);
        }
    }
    // Both are cleared together because the index holds positions in _records.
    _records.clear();
    _index.clear();
    return problems;
}

const nlohmann::json* DeferredAssets::PathOf(const Component& component, const FieldInfo& field) const {
    const Record* record = Find(component);
    if (!record) return nullptr;
    for (const Entry& entry : record->entries)
        if (entry.field == &field) return &entry.value;
    return nullptr;
}

void DeferredAssets::ReportReadBeforeLoad(const Component& component, const std::string& fieldName) {
    DeferredAssets* deferred = Of(component);
    const FieldInfo* field = deferred ? component.GetType().FindField(fieldName) : nullptr;
    Record* record = field ? deferred->Find(component) : nullptr;
    if (!record) return;
    for (Entry& entry : record->entries) {
        if (entry.field != field || entry.readEarly) continue;
        entry.readEarly = true;
        Debug::LogError(Describe(entry.where, *field,
            "read in the template itself while it holds only the path " + entry.value.dump() +
                " (copies load it: Instantiate the template, or load its assets first)"));
    }
}

size_t DeferredAssets::count() const {
    size_t n = 0;
    for (const Record& record : _records) n += record.owner ? record.entries.size() : 0;
    return n;
}

DeferredAssets::Record* DeferredAssets::Find(const Component& component) {
    auto it = _index.find(&component);
    if (it == _index.end()) return nullptr;
    Record& record = _records[it->second];
    // A destroyed component's address may be reused by a new one: only the same object counts.
    return record.owner.get() == &component ? &record : nullptr;
}

const DeferredAssets::Record* DeferredAssets::Find(const Component& component) const {
    return const_cast<DeferredAssets*>(this)->Find(component);
}

}  // namespace platform
