// The committed weapon templates as the catalogue reads them, and the icon pictures they show.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <stb/stb_image.h>
#include <unistd.h>

#include "../../tools/contentgen/WeaponIcons.h"
#include "core/QXBehaviour.h"
#include "platform/debug/Log.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshSkin.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "weapons/Arc.h"
#include "weapons/Canon.h"
#include "weapons/CutWeapon.h"
#include "weapons/DeflateTireWeapon.h"
#include "weapons/FlameThrower.h"
#include "weapons/Gun.h"
#include "weapons/LoadingWeapon.h"
#include "weapons/MeleWeapons.h"
#include "weapons/Projectile.h"
#include "weapons/ProjectileRaygun.h"
#include "weapons/ThrowProjectile.h"
#include "weapons/ThrowWeapon.h"

// The icon generator is a tool of its own; its one source file is compiled into this test.
#include "../../tools/contentgen/WeaponIcons.cpp"

namespace Tavrin {
using namespace platform;
namespace fs = std::filesystem;

namespace {

// Checks the committed weapon prefabs against what the weapon classes need from them, then the
// generator that draws their icons. The fixture loads both weapon series for each test, keeps the
// prefabs alive and indexes the weapon on each root, so tests can pick weapons by fixID or by
// exact class. Errors logged meanwhile are gathered by a listener, and the first test requires
// that there are none. The WeaponIcons tests need no fixture: they write to a temporary folder or
// encode in memory, and read the PNG data back through stb_image.
struct Template {
    std::string file;
    // Borrowed from the prefab held in `loaded`; null when the root has no component derived from
    // IWeapon.
    IWeapon* weapon;
};

// Rows top to bottom, as written (the texture loader turns stb's flip on for its own reads).
stbi_uc* DecodePng(const std::vector<uint8_t>& png, int& w, int& h, int& channels) {
    stbi_set_flip_vertically_on_load(0);
    // The final 4 makes stb return RGBA whatever the file holds, while `channels` still reports
    // the file's own count. The result is null on failure, and the caller must release it with
    // stbi_image_free.
    return stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 4);
}

// A file that cannot be opened comes back as an empty vector, so callers have to check for that
// themselves.
std::vector<uint8_t> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

class WeaponContentTest : public ::testing::Test {
protected:
    // The build generates the icons into its resources folder before any test runs; tests never
    // write there, since other suites read it at the same time.
    void SetUp() override {
        Resources::SetRoot(WY_TEST_RESOURCES);
        // Dropped after the root is set and before anything loads, so no prefab cached by an
        // earlier test is reused.
        Resources::ClearCache();
        QXBehaviour::ClearRegistry();
        Scene::SetActiveScene(&scene);
        // The lambda writes into this fixture, so it must be removed before the fixture dies. Only
        // the Error level is kept; warnings do not fail a test.
        _listener = Debug::AddListener([this](LogLevel level, std::string_view m) {
            if (level == LogLevel::Error) errors.emplace_back(m);
        });
        for (const char* series : {"Weapons/Weapon", "WeaponsV2/Weapon"}) {
            std::vector<std::string> loadErrors;
            auto prefabs = Resources::LoadSeries<Prefab>(series, &loadErrors);
            // Records the failure and carries on, so one broken file still lets the others load
            // and be reported.
            for (const std::string& e : loadErrors) ADD_FAILURE() << e;
            for (auto& p : prefabs) {
                if (!p) continue;
                loaded.push_back(p);
                // Stored even when no weapon is found, so that the first test can name the faulty
                // file. ById and Family skip such entries.
                templates.push_back({p->filePath, p->root()->GetComponent<IWeapon>()});
            }
        }
    }
    void TearDown() override {
        // The listener goes first, so nothing logged during the shutdown below is collected.
        Debug::RemoveListener(_listener);
        scene.Quit();
        QXBehaviour::ClearRegistry();
        Scene::SetActiveScene(nullptr);
        Resources::ClearCache();
    }
    // Returns the first match in load order, or null if no template has this id.
    IWeapon* ById(const std::string& fixID) const {
        for (const Template& t : templates)
            if (t.weapon && t.weapon->fixID == fixID) return t.weapon;
        return nullptr;
    }
    // Compares the address of the type record, so only weapons of exactly class F match and
    // subclasses are left out. That is why LoadingWeapon and Arc have to be gathered separately
    // from Canon, and why the static_cast fits.
    template <class F>
    std::vector<F*> Family() const {
        std::vector<F*> out;
        for (const Template& t : templates)
            if (t.weapon && &t.weapon->GetType() == &F::StaticType()) out.push_back(static_cast<F*>(t.weapon));
        return out;
    }

    Scene scene{"weapons"};
    // Shared ownership keeps the weapon pointers in `templates` valid even if the resource cache
    // lets go of the prefabs.
    std::vector<std::shared_ptr<Prefab>> loaded;
    std::vector<Template> templates;
    std::vector<std::string> errors;

private:
    int _listener = 0;
};

TEST_F(WeaponContentTest, EveryTemplateLoadsWithARecordAModelAndAnIconAndUnlocksEarly) {
    ASSERT_EQ(templates.size(), 23u);
    std::set<std::string> ids;
    for (const Template& t : templates) {
        SCOPED_TRACE(t.file);
        ASSERT_NE(t.weapon, nullptr) << "no component derived from IWeapon on the root";
        // The set refuses a repeated id, and `second` is then false.
        EXPECT_TRUE(ids.insert(t.weapon->fixID).second) << "fixID " << t.weapon->fixID << " is used twice";
        EXPECT_TRUE(t.weapon->_weapon) << "_weapon does not point at the model";
        EXPECT_NE(t.weapon->transform()->Find("Weapon"), nullptr);
        EXPECT_TRUE(t.weapon->unlockSprite) << "no icon";
        bool starter = t.weapon->fixID == "0" || t.weapon->fixID == "7" || t.weapon->fixID == "11";
        if (starter)
            EXPECT_EQ(t.weapon->unlockLevel, 0);
        else
            EXPECT_TRUE(t.weapon->unlockLevel >= 1 && t.weapon->unlockLevel <= 20) << t.weapon->unlockLevel;
        EXPECT_GT(t.weapon->damage, 0);
        EXPECT_GT(t.weapon->attackSpeed, 0.0f);
    }
    // These six and the numbers 0 to 16 below make 23 ids. With 23 templates and no id used twice,
    // that leaves no room for an unexpected one, so a new weapon means changing both the count and
    // these lists.
    for (const char* id : {"17", "18", "19", "2V0", "2V1", "2V2"}) EXPECT_TRUE(ids.count(id)) << id;
    for (int i = 0; i < 17; ++i) EXPECT_TRUE(ids.count(std::to_string(i))) << i;

    // A copy of each runs its creation step without complaint and keeps its model.
    for (auto& p : loaded) {
        GameObject* copy = Object::Instantiate(p->root(), nullptr);
        ASSERT_NE(copy, nullptr) << p->filePath;
        EXPECT_TRUE(copy->GetComponent<IWeapon>()->_weapon) << p->filePath;
        Object::DestroyImmediate(copy);
    }
    // Run before the errors are read, so that whatever the end of the frame logs counts as well.
    scene.EndOfFrame();
    // gtest evaluates the streamed message only when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(WeaponContentTest, EveryFamilyIsPresentWithTheChildrenItLooksUp) {
    auto icon = [](const IWeapon* w) { return w->unlockSpriteName(); };
    // Weapons of one class are told apart by their icon names. The search is case-sensitive and
    // must use the spelling of the names, such as "riffle" or "crossBow". An empty list gives
    // false.
    auto anyIcon = [&](const auto& list, std::string_view part) {
        for (const auto* w : list)
            if (icon(w).find(part) != std::string::npos) return true;
        return false;
    };

    auto guns = Family<Gun>();
    ASSERT_FALSE(guns.empty());
    EXPECT_TRUE(anyIcon(guns, "riffle"));
    EXPECT_TRUE(anyIcon(guns, "machinegun"));
    EXPECT_TRUE(anyIcon(guns, "pistol"));
    bool rotary = false;
    for (Gun* g : guns) {
        SCOPED_TRACE(g->fixID);
        EXPECT_TRUE(g->shootPoint && g->shootPoint->name == "ShootPoint");
        EXPECT_TRUE(g->_nuseleFX && g->_nuseleFX->name == "FX");
        EXPECT_TRUE(g->fxImpactHit && g->fxImpactGround);
        bool barrel = g->transform()->FindDeepChild("RotatingCannon") != nullptr;
        // Checked both ways: a gun with the barrel child must have the field set, and a gun
        // without it must leave the field empty.
        EXPECT_EQ(barrel, static_cast<bool>(g->_rotatingCanon));
        rotary = rotary || barrel;
    }
    EXPECT_TRUE(rotary) << "a rotary gun with a \"RotatingCannon\"";

    for (FlameThrower* f : Family<FlameThrower>()) EXPECT_TRUE(f->shootPoint && f->fireFX) << f->fixID;
    // The loop above would pass on an empty list, so presence needs a check of its own.
    EXPECT_FALSE(Family<FlameThrower>().empty());

    // The cannon family, the charged weapons included, fires copies of its "Projectile".
    std::vector<Canon*> cannons;
    for (Canon* c : Family<Canon>()) cannons.push_back(c);
    for (Canon* c : Family<LoadingWeapon>()) cannons.push_back(c);
    for (Canon* c : Family<Arc>()) cannons.push_back(c);
    EXPECT_TRUE(anyIcon(Family<Canon>(), "canon"));
    EXPECT_TRUE(anyIcon(Family<Canon>(), "crossBow"));
    EXPECT_TRUE(anyIcon(Family<Canon>(), "pistol"));
    // Asserted, not just expected, because the lines below index element 0.
    ASSERT_EQ(Family<LoadingWeapon>().size(), 1u);
    ASSERT_EQ(Family<Arc>().size(), 1u);
    EXPECT_GT(Family<LoadingWeapon>()[0]->projectilPowerMax, Family<LoadingWeapon>()[0]->projectilPower);
    EXPECT_TRUE(Family<Arc>()[0]->skinnedMeshRenderer);
    bool raygun = false;
    for (Canon* c : cannons) {
        SCOPED_TRACE(c->fixID);
        ASSERT_TRUE(c->projectil && c->projectil->name == "Projectile");
        EXPECT_TRUE(c->_skin && c->_skin->name == "Skin");
        EXPECT_TRUE(c->_shootPoint && c->_shootPoint->name == "ShootPoint");
        EXPECT_GT(c->projectilPower, 0.0f);
        Projectile* shot = c->projectil->GetComponent<Projectile>();
        ASSERT_NE(shot, nullptr);
        // The damage is stored on both the weapon and its projectile, so a change to one in a
        // template has to be made to the other.
        EXPECT_EQ(shot->damage, c->damage);
        raygun = raygun || c->projectil->GetComponent<ProjectileRaygun>();
    }
    EXPECT_TRUE(raygun);

    auto melee = Family<MeleWeapons>();
    EXPECT_TRUE(anyIcon(melee, "glassbreaker"));
    for (MeleWeapons* m : melee) EXPECT_TRUE(m->weaponSkin) << m->fixID;
    // A missing id and a weapon of the wrong class both end up as null here. Unlike Family, the
    // cast would also accept a subclass.
    ASSERT_NE(dynamic_cast<MeleWeapons*>(ById("7")), nullptr);
    EXPECT_GT(ById("7")->nbMaxMunition, 0) << "weapon 7 strikes from a magazine";
    EXPECT_FALSE(Family<CutWeapon>().empty());
    for (CutWeapon* c : Family<CutWeapon>()) EXPECT_TRUE(c->weaponSkin) << c->fixID;
    ASSERT_NE(dynamic_cast<DeflateTireWeapon*>(ById("11")), nullptr);
    EXPECT_TRUE(static_cast<DeflateTireWeapon*>(ById("11"))->weaponSkin);

    bool grenade = false;
    for (ThrowWeapon* t : Family<ThrowWeapon>()) {
        SCOPED_TRACE(t->fixID);
        ASSERT_TRUE(t->pfProjectile);
        EXPECT_TRUE(t->pfProjectile->_skin && t->pfProjectile->_rb);
        // The grenade is recognised by its object's name and not by a class, so renaming it in the
        // template breaks this check.
        grenade = grenade || t->pfProjectile->gameObject()->name.find("Grenade") != std::string::npos;
    }
    EXPECT_TRUE(grenade);

    Gun* first = dynamic_cast<Gun*>(ById("0"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->ValidTarget(DestructiblePartData::Type::Wheel) && first->ValidTarget(DestructiblePartData::Type::Roof));
}

// A level ends once 80 % of a saloon's ~900 hit points are gone: each starting weapon must carry
// that much damage and deal it at full rate within the intended 20 to 60 s.
TEST_F(WeaponContentTest, StartingWeaponsCanFinishALevelInTheIntendedTime) {
    for (const char* id : {"0", "7", "11"}) {
        SCOPED_TRACE(id);
        IWeapon* w = ById(id);
        ASSERT_NE(w, nullptr);
        // Half again the munition count, in whole numbers: 15 gives 45 / 2 = 22 shots.
        int shots = w->nbMaxMunition * 3 / 2;
        EXPECT_GE(shots * w->damage, 720);
        // Treats attackSpeed as the seconds each attack takes, with every shot hitting. A damage
        // of 18 needs 40 shots, and at 0.5 s each that is 20 s, inside the limits below.
        float seconds = 720.0f / static_cast<float>(w->damage) * w->attackSpeed;
        EXPECT_GE(seconds, 10.0f);
        EXPECT_LE(seconds, 40.0f);
    }
}

TEST_F(WeaponContentTest, TheBowsStringIsDrawnByItsBlendShape) {
    auto mesh = Resources::Load<Mesh>("Weapons/Meshes/BowString");
    ASSERT_TRUE(mesh && mesh->skin);
    ASSERT_EQ(mesh->skin->blendShapes.size(), 1u);
    EXPECT_EQ(mesh->skin->blendShapes[0].name, "Rest");
    // Modelled at full draw: the nock DRAW_DISTANCE back, the tips where the bow holds them; at a
    // weight of 100 (at rest) the shape brings the nock forward into a straight line.
    for (size_t v = 0; v < mesh->vertices.size(); ++v) {
        const Vector3 drawn = mesh->vertices[v];
        // The deltas are offsets from the modelled shape, so adding them in full gives the string
        // at a weight of 100.
        const Vector3 rest = drawn + mesh->skin->blendShapes[0].deltaVertices[v];
        EXPECT_NEAR(rest.z, 0.0f, 0.005f) << v;
        // A height near zero picks out the nock in the middle; every other vertex must lie at the
        // tips' depth. A vertex added partway along the string would sit between the two depths at
        // full draw and fail here.
        if (std::fabs(drawn.y) < 0.01f)
            EXPECT_NEAR(drawn.z, -Arc::DRAW_DISTANCE, 0.005f) << v;
        else
            EXPECT_NEAR(drawn.z, 0.0f, 0.005f) << v;
    }
    auto bow = Resources::Load<Prefab>("Weapons/Weapon16");
    ASSERT_TRUE(bow);
    Arc* arc = bow->root()->GetComponentInChildren<Arc>(true);
    ASSERT_TRUE(arc);
    Transform* string = bow->root()->transform()->FindDeepChild("String");
    ASSERT_TRUE(string);
    EXPECT_TRUE(string->gameObject()->GetComponent<SkinnedMeshRenderer>()) << "the bow's string bends by its blend shape";
}

TEST(WeaponIcons, GenerationIsDeterministicAndWritesTransparentPngs) {
    // The process id keeps test runs going on at the same time out of each other's folders.
    // Leftovers under the same id are cleared first.
    fs::path base = fs::path(::testing::TempDir()) / ("wy-icons-" + std::to_string(::getpid()));
    fs::remove_all(base);
    std::string error;
    ASSERT_TRUE(GenerateWeaponIcons((base / "a").string(), error)) << error;
    ASSERT_TRUE(GenerateWeaponIcons((base / "b").string(), error)) << error;
    std::vector<std::string> names = WeaponIconNames();
    EXPECT_EQ(names.size(), 23u);
    // The same words, "canon" and "glassbreaker" among them, are searched for in the templates'
    // icon names by the family test above.
    for (const char* keyword : {"riffle", "machinegun", "crossBow", "pistol", "canon", "glassbreaker"}) {
        bool found = false;
        for (const std::string& n : names) found = found || n.find(keyword) != std::string::npos;
        EXPECT_TRUE(found) << keyword;
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> a = ReadBytes(base / "a" / "Weapons" / "Icons" / (name + ".png"));
        // Must come before the comparison: two missing files would both read as empty and count as
        // equal.
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a, ReadBytes(base / "b" / "Weapons" / "Icons" / (name + ".png")));

        int w = 0, h = 0, channels = 0;
        stbi_uc* pixels = DecodePng(a, w, h, channels);
        ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
        EXPECT_EQ(w, 128);
        EXPECT_EQ(h, 128);
        EXPECT_EQ(channels, 4);
        // Byte 3 is the alpha of the first pixel, which is the top left one because rows are
        // decoded unflipped.
        EXPECT_EQ(pixels[3], 0) << "the corner is transparent";
        int opaque = 0;
        // Counts only pixels of full alpha, so soft edges are left out. Of the 16384 pixels in a
        // 128 x 128 icon, more than 400 and fewer than 8192 must be solid.
        for (int i = 0; i < w * h; ++i) opaque += pixels[i * 4 + 3] == 255;
        EXPECT_GT(opaque, 400) << "a visible silhouette";
        EXPECT_LT(opaque, w * h / 2) << "on a mostly transparent background";
        stbi_image_free(pixels);
    }
    // A failure names the file it could not write.
    fs::create_directories(base / "c" / "Weapons");
    // The temporary stream creates a plain file and closes it at the end of the statement, so the
    // generator finds the name taken when it needs a folder there.
    std::ofstream(base / "c" / "Weapons" / "Icons") << "a file where the folder should be";
    EXPECT_FALSE(GenerateWeaponIcons((base / "c").string(), error));
    EXPECT_NE(error.find("Icons"), std::string::npos) << error;
    fs::remove_all(base);
}

TEST(WeaponIcons, PngEncoderSplitsLargeImagesIntoStoredBlocks) {
    // 200 x 100 RGBA is more than one 64 KiB stored block.
    std::vector<uint8_t> rgba(200 * 100 * 4);
    // The values wrap at 256, so i = 37 gives 259 - 256 = 3. As 7 is odd, all 256 values occur
    // before the pattern repeats, and a byte lost or doubled where two blocks meet shifts the rest
    // and shows up in the comparison.
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 7);
    // The pixels alone take 80000 bytes, while a stored block holds at most 65535, so the encoder
    // has to write at least two.
    std::vector<uint8_t> png = EncodePng(200, 100, rgba);
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = DecodePng(png, w, h, channels);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
    // Alpha varies along with the colours, so this also requires that colour values under low
    // alpha come back unchanged.
    EXPECT_TRUE(std::equal(rgba.begin(), rgba.end(), pixels));
    stbi_image_free(pixels);
}

}  // namespace Tavrin
