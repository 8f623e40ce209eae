/*
 * Loads the content templates and tests them against what play needs, collecting each problem as a
 * line of text instead of stopping at the first. One Checker writes into a report owned by its
 * caller; series are loaded first, then each template is inspected and copied once into a scratch
 * scene. Run goes through the shipped content and the user folder, passing the same set of car ids
 * along so that clashes between the two show up. CheckUserTemplate puts a single template through
 * the same steps. Both make the scratch scene active before the first copy and put the earlier
 * scene back at the end.
 */
#include "app/ContentCheck.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "core/Map.h"
#include "core/ResourcesManager.h"
#include "crowd/Character.h"
#include "crowd/NavPoint.h"
#include "crowd/CrowdMember.h"
#include "destruction/DestructibleCar.h"
#include "destruction/DestructiblePartData.h"
#include "platform/anim/AnimationClip.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/debug/Log.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/render/Texture.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeInfo.h"
#include "weapons/Canon.h"
#include "weapons/IWeapon.h"
#include "weapons/ThrowWeapon.h"
#include "weapons/MeleWeapons.h"
#include "weapons/FlameThrower.h"
#include "weapons/CutWeapon.h"

namespace Tavrin::App {
using namespace platform;

namespace {

// Climbs from the object to the root and puts each parent's name in front, giving for example
// "Car3/Body/Door". The object must not be null.
std::string PathInTemplate(const GameObject* o) {
    std::string path = o->name;
    for (const Transform* t = o->transform()->parent(); t; t = t->parent()) path = t->gameObject()->name + "/" + path;
    return path;
}

// Holds nothing but a reference to the report, which must outlive it. What has to be compared
// across templates, such as ids and the last price, is handed in by the caller, who thereby
// decides which templates are measured against each other.
class Checker {
public:
    explicit Checker(ContentReport& report) : _report(report) {}

    // Gives lines like: file: object "Car3/Body": negative price. With an empty object the middle
    // part is left out, for faults that belong to the file as a whole.
    void Problem(const std::string& file, const std::string& object, const std::string& what) {
        _report.problems.push_back(file + ": " + (object.empty() ? "" : "object \"" + object + "\": ") + what);
    }

    // Loads a series, reporting broken files, and returns the templates that loaded. A series the
    // game needs must not be empty, and no file of it may lie beyond a gap in the numbers (the
    // game stops at the first missing one and would never see it).
    std::vector<std::shared_ptr<Prefab>> Series(const std::string& stem, const char* label, bool required) {
        std::vector<std::string> errors;
        // Broken files leave null entries, so an entry's position stays its number and the size is
        // the first number that was not found.
        auto loaded = Resources::LoadSeries<Prefab>(stem, &errors);
        for (const std::string& e : errors) _report.problems.push_back(e);
        if (required && loaded.empty())
            _report.problems.push_back(Resources::Root() + "/" + stem + "0" + Prefab::Extensions()[0] +
                ": missing, and the game needs at least one of the " + label);
        // With Car0 to Car2 loaded and a Car5 in the folder, the size is 3 and the line says that
        // the series stops at 3 because Car3 is missing.
        for (const std::string& file : Unreachable(stem, loaded.size()))
            _report.problems.push_back(file + ": never loaded: the series stops at " + std::to_string(loaded.size()) +
                " because " + stem + std::to_string(loaded.size()) + " is missing");
        std::vector<std::shared_ptr<Prefab>> ok;
        for (auto& p : loaded)
            if (p) {
                Assets(*p);
                ok.push_back(p);
            }
        // Counts the usable templates and names the null entries apart: 11 loaded entries with one
        // null read "10 (1 broken)".
        _report.counts.push_back(std::string(label) + ": " + std::to_string(ok.size()) +
            (ok.size() != loaded.size() ? " (" + std::to_string(loaded.size() - ok.size()) + " broken)" : ""));
        return ok;
    }

    // Every mesh (and other asset loaded when needed) the template names is read now, not when a
    // copy first needs it: a broken file is a problem of the content, whether or not it is shown.
    void Assets(Prefab& prefab) {
        for (const std::string& e : prefab.LoadDeferredAssets()) _report.problems.push_back(e);
    }

    // Copies a template into the scratch scene once; errors logged while doing so are problems.
    void Instantiate(Scene& scratch, const Prefab& prefab) {
        // The listener writes into this local list by reference, so it has to be removed before
        // the list goes out of scope. It is removed right after the copy is made, which keeps
        // errors logged later from being blamed on this template.
        std::vector<std::string> logged;
        int id = Debug::AddListener([&](LogLevel level, std::string_view m) {
            if (level == LogLevel::Error) logged.emplace_back(m);
        });
        GameObject* copy = Object::Instantiate(prefab.root(), nullptr);
        Debug::RemoveListener(id);
        if (!copy) Problem(prefab.filePath, prefab.root()->name, "cannot be instantiated");
        // A logged message does not say which object it came from, so only the file is named.
        for (const std::string& m : logged) Problem(prefab.filePath, "", "while instantiating: " + m);
        if (copy) Object::DestroyImmediate(copy);
        // Ends the scratch scene's frame after each template, also when no copy could be made.
        scratch.EndOfFrame();
    }

    // Both ids and lastPrice carry over from one car to the next, so the order of the calls
    // matters. Without exactly one DestructibleCar the rest is skipped, since the checks below
    // would not know which car to read.
    void Car(const Prefab& p, std::set<std::string>& ids, int& lastPrice) {
        GameObject* root = p.root();
        auto cars = root->GetComponentsInChildren<DestructibleCar>(true);
        if (cars.size() != 1) {
            Problem(p.filePath, root->name, cars.empty() ? "has no DestructibleCar" : "has more than one DestructibleCar");
            return;
        }
        DestructibleCar* car = cars[0];
        // An empty id is not put into the set, so two cars without one are each reported as empty
        // and not as duplicates of each other.
        if (car->fixId.empty())
            Problem(p.filePath, PathInTemplate(car->gameObject()), "DestructibleCar.fixId is empty");
        else if (!ids.insert(car->fixId).second)
            Problem(p.filePath, PathInTemplate(car->gameObject()), "fixId \"" + car->fixId + "\" is used by another car");
        if (car->price < 0) Problem(p.filePath, PathInTemplate(car->gameObject()), "negative price");
        if (car->price < lastPrice)
            Problem(p.filePath, PathInTemplate(car->gameObject()),
                "price " + std::to_string(car->price) + " is below the previous car's " + std::to_string(lastPrice));
        // Keeps the highest price so far, not the last one. With prices 100, 300, 200 and 250,
        // both 200 and 250 are reported, each against 300.
        lastPrice = std::max(lastPrice, car->price);
        for (DestructiblePartData* part : root->GetComponentsInChildren<DestructiblePartData>(true)) {
            // The number is tested as an int because an enum field can hold a value that has no
            // enumerator. All, None and Glass are named one by one, as they are valid enumerators
            // that still do not describe a part.
            int kind = static_cast<int>(part->type);
            if (kind < 0 || kind > 18 || part->type == DestructiblePartData::Type::All ||
                part->type == DestructiblePartData::Type::None || part->type == DestructiblePartData::Type::Glass)
                Problem(
                    p.filePath, PathInTemplate(part->gameObject()), "part type " + std::to_string(kind) + " is not a part kind");
        }
        // Wheels need their rim by name; the wheel component is looked up by its type name.
        if (const TypeInfo* wheelType = TypeRegistry::Get().Find("DestructibleWheel")) {
            // The whole wheel check is skipped when the type is not registered, because a count of
            // zero would then say nothing about the car.
            int wheels = 0;
            for (GameObject* o : Descendants(root)) {
                if (!o->GetComponent(*wheelType)) continue;
                ++wheels;
                if (!o->transform()->FindDeepChild("Metal"))
                    Problem(p.filePath, PathInTemplate(o), "wheel without a \"Metal\" rim");
            }
            if (wheels < 4) Problem(p.filePath, root->name, "has " + std::to_string(wheels) + " wheels (4 or more wanted)");
        }
    }

    // The faults are independent, so all of them are reported in one go; only the count of place
    // markers depends on the "Characters" group being there.
    void Scenery(const Prefab& p) {
        GameObject* root = p.root();
        Transform* platform = root->transform()->FindDeepChild("platform");
        if (!platform) Problem(p.filePath, root->name, "has no \"platform\"");
        Transform* characters = root->transform()->FindDeepChild("Characters");
        if (!characters)
            Problem(p.filePath, root->name, "has no \"Characters\" group");
        else if (characters->childCount() < Map::NB_SPECTATOR)
            Problem(p.filePath, PathInTemplate(characters->gameObject()),
                "has " + std::to_string(characters->childCount()) + " place markers, " + std::to_string(Map::NB_SPECTATOR) +
                    " or more wanted");
        // Tag and layer must meet on the same object: one object with the tag and another on layer
        // 10 do not make a ground.
        bool ground = false;
        for (GameObject* o : Descendants(root)) ground = ground || (o->tag == "Ground" && o->layer == 10);
        if (!ground) Problem(p.filePath, root->name, "has no ground tagged \"Ground\" on layer 10");
    }

    // The scenery's walkers: each tagged "Character" with a collider a weapon can hit, an animator
    // that can fall, and a first point to walk to; each navigation point with somewhere to go on to.
    void Walkers(const Prefab& p) {
        for (GameObject* o : Descendants(p.root())) {
            // The namespace is needed here: inside Checker the plain name Character means the
            // member function below, which hides the component type.
            if (auto* walker = o->GetComponent<Tavrin::Character>()) {
                const std::string at = PathInTemplate(o);
                if (o->tag != "Character")
                    Problem(p.filePath, at, "walker not tagged \"Character\" (weapons would not knock it over)");
                if (!o->GetComponent<Collider>()) Problem(p.filePath, at, "walker without a collider on its own object");
                if (!o->GetComponent<Animator>()) Problem(p.filePath, at, "walker without an Animator");
                if (!walker->navPoint) Problem(p.filePath, at, "walker without a first navPoint (it would stand still)");
            }
            if (auto* point = o->GetComponent<Tavrin::NavPoint>()) {
                size_t linked = 0;
                // An entry that points at nothing does not count, so a list made up of empty
                // entries is the same as no links.
                for (const auto& q : point->navPoints) linked += q ? 1 : 0;
                // A point nobody lists and that lists nobody strands whoever reaches it.
                bool listed = false;
                // Looks for incoming links, which a point does not know about itself. If A lists B
                // and B lists nobody, B is accepted as the end of a path. The search goes through
                // the whole template again for each point.
                for (GameObject* other : Descendants(p.root()))
                    if (auto* n = other->GetComponent<Tavrin::NavPoint>())
                        for (const auto& q : n->navPoints) listed = listed || q.get() == point;
                if (linked == 0 && !listed) Problem(p.filePath, PathInTemplate(o), "navigation point linked to no other");
            }
        }
    }

    // The ids set is shared between calls, so weapons of all series checked with it must differ.
    // Without a weapon record nothing else can be read, and the check ends there.
    void Weapon(const Prefab& p, std::set<std::string>& ids) {
        GameObject* root = p.root();
        IWeapon* w = root->GetComponentInChildren<IWeapon>(true);
        if (!w) {
            Problem(p.filePath, root->name, "has no weapon record (IWeapon)");
            return;
        }
        if (w->fixID.empty())
            Problem(p.filePath, PathInTemplate(w->gameObject()), "fixID is empty");
        else if (!ids.insert(w->fixID).second)
            Problem(p.filePath, PathInTemplate(w->gameObject()), "fixID \"" + w->fixID + "\" is used by another weapon");
        if (!w->transform()->Find("Weapon")) Problem(p.filePath, PathInTemplate(w->gameObject()), "has no \"Weapon\" child");
        // The families that fire or throw name their own children and values.
        std::vector<std::string> family;
        // The first cast that succeeds decides which family's checks run. A class derived from
        // another in this chain must therefore be tested before its base. A weapon of none of
        // these families gets only the general checks above.
        if (auto* canon = dynamic_cast<Canon*>(w))
            family = canon->TemplateProblems();
        else if (auto* thrower = dynamic_cast<ThrowWeapon*>(w))
            family = thrower->TemplateProblems();
        else if (auto* striker = dynamic_cast<MeleWeapons*>(w))
            family = striker->TemplateProblems();
        else if (auto* burner = dynamic_cast<FlameThrower*>(w))
            family = burner->TemplateProblems();
        else if (auto* blade = dynamic_cast<CutWeapon*>(w))
            family = blade->TemplateProblems();
        for (const std::string& what : family) Problem(p.filePath, PathInTemplate(w->gameObject()), what);
    }

    // The spectator template: the hand bone coins are thrown from, the skins, and every skin's bones.
    void Character(const std::string& path, const std::string& handBone) {
        std::string why;
        auto prefab = Resources::Load<Prefab>(path, &why);
        // A failed load leaves nothing to inspect, so the loader's reason is the only line
        // reported.
        if (!prefab) {
            _report.problems.push_back(why);
            return;
        }
        Assets(*prefab);
        GameObject* root = prefab->root();
        if (!root->transform()->FindDeepChild(handBone))
            Problem(prefab->filePath, root->name, "has no hand bone \"" + handBone + "\"");
        Transform* skins = root->transform()->FindDeepChild("DeformationSystem");
        if (!skins || skins->childCount() == 0) Problem(prefab->filePath, root->name, "has no skins under \"DeformationSystem\"");
        // Skins and bones are read from a copy and not from the template itself; the copy is
        // destroyed once the renderers have been looked at.
        GameObject* copy = Object::Instantiate(root, nullptr);
        if (!copy) return;
        for (SkinnedMeshRenderer* r : copy->GetComponentsInChildren<SkinnedMeshRenderer>(true)) {
            if (!r->isSkinned()) Problem(prefab->filePath, PathInTemplate(r->gameObject()), "draws a mesh without a skin");
            const auto& bones = r->bones();
            // Counts the bone entries that point at an object. With 58 of 60 found, the report
            // says that 2 of the skin's 60 bones are missing.
            size_t found = static_cast<size_t>(std::count_if(bones.begin(), bones.end(), [](const auto& b) { return bool(b); }));
            if (found != bones.size())
                Problem(prefab->filePath, PathInTemplate(r->gameObject()),
                    std::to_string(bones.size() - found) + " of the skin's " + std::to_string(bones.size()) +
                        " bones are missing");
        }
        Object::DestroyImmediate(copy);
    }

    // A numbered series of clips: present, every file readable, none beyond a gap.
    void Clips(const std::string& stem, const char* label) {
        std::vector<std::string> errors;
        auto clips = Resources::LoadSeries<AnimationClip>(stem, &errors);
        for (const std::string& e : errors) _report.problems.push_back(e);
        // Spectators cannot do without clips, so an empty series is a problem in its own right.
        // The message names number 0, the file that loading looks for first.
        if (clips.empty())
            _report.problems.push_back(Resources::Root() + "/" + stem + "0" + AnimationClip::Extensions()[0] +
                ": missing, and spectators need at least one of the " + label);
        _report.counts.push_back(std::string(label) + ": " + std::to_string(clips.size()));
    }

    // Files named like members of the series that loading it from 0 up never reaches.
    static std::vector<std::string> Unreachable(const std::string& stem, size_t loaded) {
        namespace fs = std::filesystem;
        // The stem is not a file but a folder plus the start of a name: one ending in "Cars/Car"
        // is split into the folder to search and the base "Car".
        fs::path prefix = Resources::Locate(stem);
        const std::string base = prefix.filename().string();
        std::vector<std::string> found;
        // With an error code the iterator does not throw, so a folder that does not exist simply
        // gives an empty list. That matters for user content, which is optional.
        std::error_code ec;
        for (fs::directory_iterator it(prefix.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().string();
            for (const std::string& ext : Prefab::Extensions()) {
                // The length test demands at least one character between base and extension, so
                // the subtraction below cannot wrap round.
                if (name.size() <= base.size() + ext.size() || !name.starts_with(base) || !name.ends_with(ext)) continue;
                std::string digits = name.substr(base.size(), name.size() - base.size() - ext.size());
                // Keeps out files that merely share the beginning, such as "CarOld3", since they
                // do not claim a place in the series.
                if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
                // "Car07" or a number past the gap: no index of the series names this file.
                bool reached = digits.size() < 10 && std::to_string(std::stoul(digits)) == digits && std::stoul(digits) < loaded;
                // With 3 loaded, "2" is reached and "5" is not. "02" reads as 2 but is written
                // back as "2", so it does not match and is listed too. Ten or more digits are
                // ruled out before stoul could overflow.
                if (!reached) found.push_back(it->path().string());
            }
        }
        // The file system gives no fixed order, so sorting keeps the report the same from run to
        // run. The order is that of text: "Car10" comes before "Car9".
        std::sort(found.begin(), found.end());
        return found;
    }

    // The list serves as its own queue: children are added at the end while the index moves on,
    // giving the root first and then level by level. The outer loop must use an index, because
    // push_back can move the elements and would invalidate iterators.
    static std::vector<GameObject*> Descendants(GameObject* root) {
        std::vector<GameObject*> out{root};
        for (size_t i = 0; i < out.size(); ++i)
            for (Transform* child : out[i]->transform()->children()) out.push_back(child->gameObject());
        return out;
    }

private:
    ContentReport& _report;
};

// The user content folder's cars and sceneries, checked as the shipped ones; cars there are
// numbered in the order they were imported, so their prices need not rise.
void CheckUserContent(Checker& check, Scene& scratch, std::set<std::string>& carIds) {
    for (auto& p : check.Series(ResourcesManager::MOD_CARS_PATH, "user cars", false)) {
        // Starts at 0 again for each car, which switches off the comparison with the car before
        // while negative prices are still reported.
        int anyPrice = 0;
        check.Car(*p, carIds, anyPrice);
        check.Instantiate(scratch, *p);
    }
    for (auto& p : check.Series(ResourcesManager::MOD_BACKGROUNDS_PATH, "user sceneries", false)) {
        check.Scenery(*p);
        check.Instantiate(scratch, *p);
    }
}

}  // namespace

// Starts with an empty set of ids, so it cannot tell whether another car already uses the same
// one; Run finds that. An empty result means no problem was found.
std::vector<std::string> ContentCheck::CheckUserTemplate(const std::string& resourcePath, Kind kind) {
    ContentReport report;
    Checker check(report);
    std::string why;
    auto prefab = Resources::Load<Prefab>(resourcePath, &why);
    // Returns before the active scene is changed, so there is nothing to put back.
    if (!prefab) return {why};
    Scene scratch("content check");
    check.Assets(*prefab);
    Scene* previous = Scene::GetActiveScene();
    Scene::SetActiveScene(&scratch);
    std::set<std::string> ids;
    int anyPrice = 0;
    if (kind == Kind::Car)
        check.Car(*prefab, ids, anyPrice);
    else
        check.Scenery(*prefab);
    check.Instantiate(scratch, *prefab);
    // The scratch scene is still the active one while it shuts down; the earlier scene comes back
    // only afterwards.
    scratch.Quit();
    // The earlier scene was read after the scratch scene was built, so it may be the scratch scene
    // itself. Putting that back would leave a pointer to a local that is about to be destroyed,
    // hence null.
    Scene::SetActiveScene(previous == &scratch ? nullptr : previous);
    return report.problems;
}

ContentReport ContentCheck::Run() {
    ContentReport report;
    Checker check(report);
    Scene scratch("content check");
    Scene* previous = Scene::GetActiveScene();
    Scene::SetActiveScene(&scratch);

    // Filled by the shipped cars first and then passed on to the user content, so an imported car
    // that repeats a shipped id is the one reported.
    std::set<std::string> carIds;
    int lastPrice = 0;
    for (auto& p : check.Series(ResourcesManager::CARS_PATH, "cars", true)) {
        check.Car(*p, carIds, lastPrice);
        check.Instantiate(scratch, *p);
    }
    for (auto& p : check.Series(ResourcesManager::BACKGROUNDS_PATH, "sceneries", true)) {
        check.Scenery(*p);
        check.Walkers(*p);
        check.Instantiate(scratch, *p);
    }
    CheckUserContent(check, scratch, carIds);
    // A separate set from the cars', so a weapon and a car may have the same id. Both weapon
    // series share it, which makes a repeat between them a problem.
    std::set<std::string> weaponIds;
    auto weapons = check.Series(ResourcesManager::WEAPONS_PATH, "weapons", true);
    auto weaponsV2 = check.Series(ResourcesManager::WEAPONS_V2_PATH, "weaponsV2", false);
    for (auto* list : {&weapons, &weaponsV2})
        for (auto& p : *list) {
            check.Weapon(*p, weaponIds);
            check.Instantiate(scratch, *p);
        }
    check.Character("Crowd/Person", Spectator::HAND_BONE);
    check.Clips(ResourcesManager::IDLES_PATH, "idle clips");
    check.Clips(ResourcesManager::DANCES_PATH, "dance clips");
    // The pictures are not a numbered series but a whole folder, so there is no gap to look for:
    // only load errors and the number of pictures are reported.
    std::vector<std::string> errors;
    auto pictures = Resources::LoadFolder<Texture>(ResourcesManager::UI_CHARACTERS_PATH, &errors);
    for (const std::string& e : errors) report.problems.push_back(e);
    report.counts.push_back("UI-characters: " + std::to_string(pictures.size()));

    // Same order as in CheckUserTemplate: shut down first, then give the active scene back, with
    // null in place of the scratch scene.
    scratch.Quit();
    Scene::SetActiveScene(previous == &scratch ? nullptr : previous);
    return report;
}

}  // namespace Tavrin::App
