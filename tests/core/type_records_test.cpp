// The components' type records against the classes themselves: the scene's searches tell a
// component's type by its record's chain of bases (ComponentAs), so every registered type's chain
// must say what a cast says, for every type of the game, the kit and the engine linked here.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "destruction/DestructibleElement.h"
#include "platform/render/Light.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace platform {

namespace {
// Inherits its base's record: a search for it must fall back to the cast.
class Unrecorded : public Behaviour {};
}  // namespace

TEST(TypeRecordsTest, EveryRecordsChainOfBasesTellsWhatACastTells) {
    const auto types = TypeRegistry::Get().All();
    ASSERT_GT(types.size(), 50u) << "the game's, the kit's and the engine's types are registered";
    int created = 0;
    for (const TypeInfo* type : types) {
        if (!type->CanCreate()) continue;
        std::unique_ptr<Component> instance = type->Create();
        ASSERT_NE(instance, nullptr) << type->name();
        ++created;
        EXPECT_EQ(&instance->GetType(), type) << type->name() << " answers with another type's record";
        for (const TypeInfo* other : types)
            EXPECT_EQ(instance->GetType().IsA(*other), other->IsInstance(*instance))
                << type->name() << " against " << other->name();
    }
    EXPECT_GT(created, 50);
}

// The searches take the record's answer where the type has a record of its own, and a cast for
// what has none (an interface, a class that only inherits its base's record).
TEST(TypeRecordsTest, ComponentAsAnswersForRecordedTypesAndFallsBackToACast) {
    Light light;
    Component* c = &light;
    EXPECT_EQ(ComponentAs<Light>(c), &light);
    EXPECT_EQ(ComponentAs<Behaviour>(c), &light);
    EXPECT_EQ(ComponentAs<Component>(c), c);
    EXPECT_EQ(ComponentAs<Tavrin::DestructibleElement>(c), nullptr);
    Unrecorded unrecorded;
    EXPECT_EQ(ComponentAs<Unrecorded>(c), nullptr);
    EXPECT_EQ(ComponentAs<Unrecorded>(&unrecorded), &unrecorded);
    EXPECT_EQ(ComponentAs<Behaviour>(&unrecorded), &unrecorded);
    EXPECT_EQ(ComponentAs<Light>(&unrecorded), nullptr);
    static_assert(HasOwnTypeRecord<Light> && HasOwnTypeRecord<Component> && !HasOwnTypeRecord<Unrecorded>);
}

}  // namespace platform
