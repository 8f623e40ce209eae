/*
 * Turns typed member pointers into type-erased read, write and copy functions, so that JSON and
 * clones can be handled without knowing a component's class. FieldTraits holds the conversions for
 * a field type, and lists and structs nest by calling the traits of their parts. StaticType calls
 * RegisterComponentType, which resolves the base, builds a lasting TypeInfo, lets Reflect fill it
 * through TypeBuilder and hands it to the registry. A failed Read returns false with a text in its
 * error argument, and outer levels put the item or field in front of it.
 */
#pragma once
// Declaring a component's authored fields and named methods, once, in its .cpp:
//
//   void Car::Reflect(platform::TypeBuilder<Car>& t) {
//       t.Field("price", &Car::price).Field("target", &Car::target).Method("RefreshHP", &Car::RefreshHP);
//   }
//   WY_REGISTER(Car)
//
// Field types: bool, int, float, double, std::string, enums (as integers), the math value types,
// Ref<GameObject>, Ref<AnyComponent>, std::shared_ptr<AnyAsset>, std::vector of any of these, and
// plain structs that declare `static void ReflectStruct(platform::StructBuilder<S>&)`.
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/debug/Log.h"
#include "platform/math/Color.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/math/Vector4.h"
#include "platform/resources/Asset.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"
#include "platform/scene/TypeInfo.h"

namespace platform {

// The specialisation for a field type is chosen at compile time. Enable exists so that one
// specialisation can cover a family of types: enable_if_t yields void, which matches the default
// here, just when its condition holds.
template <class V, class Enable = void>
struct FieldTraits;  // no traits: the type cannot be an authored field

namespace reflect_detail {
inline bool Fail(std::string& error, const std::string& text) {
    error = text;
    return false;
}
// An authored number as the integer type I; false when it is not a whole number or does not fit,
// so that no value is silently cut to another one.
template <class I>
bool ReadInteger(const nlohmann::json& j, I& out, std::string& error) {
    // A JSON 3.0 is stored as a floating-point number and is refused here, while 3 passes.
    if (!j.is_number_integer()) return Fail(error, "expected an integer");
    // The library stores non-negative parsed integers as unsigned, and those above the int64_t
    // maximum would turn negative if read as signed, so each kind is tested in its own type. For a
    // uint8_t, 255 fits, while 256 and -1 do not.
    bool fits = j.is_number_unsigned() ? std::in_range<I>(j.get<uint64_t>()) : std::in_range<I>(j.get<int64_t>());
    if (!fits) return Fail(error, j.dump() + " is out of range for this integer");
    out = j.is_number_unsigned() ? static_cast<I>(j.get<uint64_t>()) : static_cast<I>(j.get<int64_t>());
    return true;
}
// An authored number as F; false when it is beyond F's range (a float cannot hold 1e39).
template <class F>
bool ReadFloat(const nlohmann::json& j, F& out, std::string& error) {
    if (!j.is_number()) return Fail(error, "expected a number");
    double d = j.get<double>();
    // The test comes before the cast because converting a double beyond float's range is
    // undefined. Only the range is checked: 0.1 is accepted and rounded to the nearest float.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<F>::max()))
        return Fail(error, j.dump() + " is out of range for a number");
    out = static_cast<F>(d);
    return true;
}
// Reads between minCount and N numbers into the start of out. Items the JSON leaves out keep what
// the caller put there, which is how callers supply defaults. On failure out may be partly filled,
// so callers read into a local array and assign the field only on success.
template <size_t N>
bool ReadFloats(const nlohmann::json& j, float (&out)[N], size_t minCount, std::string& error) {
    if (!j.is_array() || j.size() < minCount || j.size() > N)
        return Fail(error,
            "expected an array of " + std::to_string(minCount == N ? N : minCount) +
                (minCount == N ? "" : " to " + std::to_string(N)) + " numbers");
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return Fail(error, "expected numbers in the array");
        std::string why;
        if (!ReadFloat(j[i], out[i], why)) return Fail(error, "item " + std::to_string(i) + ": " + why);
    }
    return true;
}
}  // namespace reflect_detail

template <>
struct FieldTraits<bool> {
    static std::string Name() { return "bool"; }
    static bool Read(const nlohmann::json& j, bool& v, FieldReadContext&, std::string& e) {
        if (!j.is_boolean()) return reflect_detail::Fail(e, "expected true or false");
        v = j.get<bool>();
        return true;
    }
    static nlohmann::json Write(const bool& v, const FieldWriteContext&) { return v; }
    static void Copy(const bool& s, bool& d, const CloneMap&) { d = s; }
};

template <class I>
struct FieldTraits<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static std::string Name() { return "integer"; }
    static bool Read(const nlohmann::json& j, I& v, FieldReadContext&, std::string& e) {
        return reflect_detail::ReadInteger(j, v, e);
    }
    static nlohmann::json Write(const I& v, const FieldWriteContext&) { return v; }
    static void Copy(const I& s, I& d, const CloneMap&) { d = s; }
};

template <class F>
struct FieldTraits<F, std::enable_if_t<std::is_floating_point_v<F>>> {
    static std::string Name() { return "number"; }
    static bool Read(const nlohmann::json& j, F& v, FieldReadContext&, std::string& e) {
        return reflect_detail::ReadFloat(j, v, e);
    }
    static nlohmann::json Write(const F& v, const FieldWriteContext&) { return v; }
    static void Copy(const F& s, F& d, const CloneMap&) { d = s; }
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::string Name() { return "enum (integer)"; }
    static bool Read(const nlohmann::json& j, E& v, FieldReadContext&, std::string& e) {
        if (!j.is_number_integer()) return reflect_detail::Fail(e, "expected an integer enum value");
        // Reading through the underlying type gives the range check: with uint8_t storage 256 is
        // refused. A number within range is taken whether or not an enumerator has it.
        std::underlying_type_t<E> raw{};
        if (!reflect_detail::ReadInteger(j, raw, e)) return false;
        v = static_cast<E>(raw);
        return true;
    }
    static nlohmann::json Write(const E& v, const FieldWriteContext&) { return static_cast<int64_t>(v); }
    static void Copy(const E& s, E& d, const CloneMap&) { d = s; }
};

template <>
struct FieldTraits<std::string> {
    static std::string Name() { return "string"; }
    static bool Read(const nlohmann::json& j, std::string& v, FieldReadContext&, std::string& e) {
        if (!j.is_string()) return reflect_detail::Fail(e, "expected a string");
        v = j.get<std::string>();
        return true;
    }
    static nlohmann::json Write(const std::string& v, const FieldWriteContext&) { return v; }
    static void Copy(const std::string& s, std::string& d, const CloneMap&) { d = s; }
};

template <>
struct FieldTraits<Vector2> {
    static std::string Name() { return "Vector2"; }
    static bool Read(const nlohmann::json& j, Vector2& v, FieldReadContext&, std::string& e) {
        float f[2] = {0, 0};
        // The minimum equals the array size, so exactly two numbers are needed; [1] is refused,
        // not padded with 0.
        if (!reflect_detail::ReadFloats(j, f, 2, e)) return false;
        v = Vector2(f[0], f[1]);
        return true;
    }
    static nlohmann::json Write(const Vector2& v, const FieldWriteContext&) { return {v.x, v.y}; }
    static void Copy(const Vector2& s, Vector2& d, const CloneMap&) { d = s; }
};

template <>
struct FieldTraits<Vector3> {
    static std::string Name() { return "Vector3"; }
    static bool Read(const nlohmann::json& j, Vector3& v, FieldReadContext&, std::string& e) {
        float f[3] = {0, 0, 0};
        if (!reflect_detail::ReadFloats(j, f, 3, e)) return false;
        v = Vector3(f[0], f[1], f[2]);
        return true;
    }
    static nlohmann::json Write(const Vector3& v, const FieldWriteContext&) { return {v.x, v.y, v.z}; }
    static void Copy(const Vector3& s, Vector3& d, const CloneMap&) { d = s; }
};

template <>
struct FieldTraits<Vector4> {
    static std::string Name() { return "Vector4"; }
    static bool Read(const nlohmann::json& j, Vector4& v, FieldReadContext&, std::string& e) {
        float f[4] = {0, 0, 0, 0};
        if (!reflect_detail::ReadFloats(j, f, 4, e)) return false;
        v = Vector4(f[0], f[1], f[2], f[3]);
        return true;
    }
    static nlohmann::json Write(const Vector4& v, const FieldWriteContext&) { return {v.x, v.y, v.z, v.w}; }
    static void Copy(const Vector4& s, Vector4& d, const CloneMap&) { d = s; }
};

// Rotations are authored as Euler angles in degrees [x, y, z], or as a quaternion [x, y, z, w].
template <>
struct FieldTraits<Quaternion> {
    static std::string Name() { return "rotation"; }
    static bool Read(const nlohmann::json& j, Quaternion& v, FieldReadContext&, std::string& e) {
        float f[4] = {0, 0, 0, 1};
        if (!reflect_detail::ReadFloats(j, f, 3, e)) return false;
        // The count picks the form. Four numbers are normalised because hand-written ones are
        // seldom of unit length: [0, 0.7, 0, 0.7] has a length of about 0.99.
        v = j.size() == 3 ? Quaternion::Euler(f[0], f[1], f[2]) : Quaternion(f[0], f[1], f[2], f[3]).normalized();
        return true;
    }
    // Writes Euler angles whichever form was read, so a rotation authored with four numbers comes
    // out with three.
    static nlohmann::json Write(const Quaternion& v, const FieldWriteContext&) {
        Vector3 e = v.eulerAngles();
        return {e.x, e.y, e.z};
    }
    static void Copy(const Quaternion& s, Quaternion& d, const CloneMap&) { d = s; }
};

// Colours are [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldTraits<Color> {
    static std::string Name() { return "colour"; }
    static bool Read(const nlohmann::json& j, Color& v, FieldReadContext&, std::string& e) {
        if (j.is_string()) {
            if (!Color::FromHex(j.get<std::string>(), v)) return reflect_detail::Fail(e, "expected a colour like \"#RRGGBB\"");
            return true;
        }
        // Alpha starts at 1, so [1, 0.5, 0] reads as an opaque colour, while a fourth number
        // replaces it.
        float f[4] = {0, 0, 0, 1};
        if (!reflect_detail::ReadFloats(j, f, 3, e)) return false;
        v = Color(f[0], f[1], f[2], f[3]);
        return true;
    }
    static nlohmann::json Write(const Color& v, const FieldWriteContext&) { return {v.r, v.g, v.b, v.a}; }
    static void Copy(const Color& s, Color& d, const CloneMap&) { d = s; }
};

// References to objects or components: a path from the template's root ("Body/Door_L", "." for
// the root itself), a path from a root object in scene files, "@Folder/Template" for a template
// in the resources folder, or null for none.
template <class T>
struct FieldTraits<Ref<T>> {
    static std::string Name() { return "reference to " + TypeName(); }
    // Reaches T::StaticType(), which registers T on first use. Calling this while T itself is
    // being registered would enter the same static initialisation again, so the field tables store
    // the Name function and not its result.
    static std::string TypeName() {
        if constexpr (std::is_same_v<T, GameObject>)
            return "GameObject";
        else
            return T::StaticType().name();
    }
    static bool Read(const nlohmann::json& j, Ref<T>& v, FieldReadContext& ctx, std::string& e) {
        if (j.is_null()) {
            v = nullptr;
            return true;
        }
        if (!j.is_string()) return reflect_detail::Fail(e, "expected a reference path or null");
        // The resolver may fill e with its own reason; the general text below is used when it left
        // none or when the context has no resolver.
        GameObject* object = ctx.resolveObject ? ctx.resolveObject(j.get<std::string>(), e) : nullptr;
        if (!object) {
            if (e.empty()) e = "no object at \"" + j.get<std::string>() + "\"";
            return false;
        }
        if constexpr (std::is_same_v<T, GameObject>) {
            v = object;
        } else {
            T* component = object->template GetComponent<T>();
            if (!component) return reflect_detail::Fail(e, "object \"" + j.get<std::string>() + "\" has no " + TypeName());
            v = component;
        }
        return true;
    }
    static nlohmann::json Write(const Ref<T>& v, const FieldWriteContext& ctx) {
        // get() gives null for a destroyed target, so such a reference is written as null, like an
        // empty one.
        T* t = v.get();
        if (!t) return nullptr;
        const GameObject* object;
        if constexpr (std::is_same_v<T, GameObject>)
            object = t;
        else
            object = t->gameObject();
        return ctx.describeObject ? nlohmann::json(ctx.describeObject(object)) : nlohmann::json("?");
    }
    // Points the copy at the right target. When a Body is cloned together with its Door, a
    // reference from Body to Door is found in the map and moves to the new Door; a reference to an
    // object outside the clone is not found and keeps the source's target.
    static void Copy(const Ref<T>& s, Ref<T>& d, const CloneMap& map) {
        T* t = s.get();
        if (!t) {
            d = nullptr;
            return;
        }
        auto it = map.find(static_cast<const Object*>(t));
        d = it != map.end() ? static_cast<T*>(it->second) : t;
    }
};

template <class A>
struct FieldTraits<std::shared_ptr<A>, std::enable_if_t<std::is_base_of_v<Asset, A>>> {
    static std::string Name() { return "asset path"; }
    static bool Read(const nlohmann::json& j, std::shared_ptr<A>& v, FieldReadContext&, std::string& e) {
        if (j.is_null()) {
            v = nullptr;
            return true;
        }
        if (!j.is_string()) return reflect_detail::Fail(e, "expected a resource path or null");
        std::string why;
        // The field is assigned before the test, so a failed load leaves it null rather than at
        // its earlier value.
        v = Resources::Load<A>(j.get<std::string>(), &why);
        if (!v) return reflect_detail::Fail(e, "cannot load \"" + j.get<std::string>() + "\": " + why);
        return true;
    }
    // For types loaded when needed: the path names a file, which is not read yet.
    static bool Locate(const nlohmann::json& j, std::string& e) requires LoadedWhenNeeded<A> {
        if (!j.is_string()) return reflect_detail::Fail(e, "expected a resource path or null");
        const std::string path = j.get<std::string>();
        if (!Resources::Exists<A>(path))
            return reflect_detail::Fail(e, "cannot load \"" + path + "\": " + Resources::NoFile(path));
        return true;
    }
    static nlohmann::json Write(const std::shared_ptr<A>& v, const FieldWriteContext&) {
        return v ? nlohmann::json(v->resourcePath) : nlohmann::json(nullptr);
    }
    static void Copy(const std::shared_ptr<A>& s, std::shared_ptr<A>& d, const CloneMap&) { d = s; }
};

// Lists work by calling the traits of V for each item, so lists of lists, references and structs
// need no code of their own.
template <class V>
struct FieldTraits<std::vector<V>> {
    static std::string Name() { return "list of " + FieldTraits<V>::Name(); }
    static bool Read(const nlohmann::json& j, std::vector<V>& v, FieldReadContext& ctx, std::string& e) {
        if (!j.is_array()) return reflect_detail::Fail(e, "expected a list");
        // Items are read into a fresh list that replaces the field only when all of them succeed,
        // so one bad item leaves the old list untouched. Items start as default values, not from
        // the old list.
        std::vector<V> out(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            std::string inner;
            if (!FieldTraits<V>::Read(j[i], out[i], ctx, inner))
                return reflect_detail::Fail(e, "item " + std::to_string(i) + ": " + inner);
        }
        v = std::move(out);
        return true;
    }
    static nlohmann::json Write(const std::vector<V>& v, const FieldWriteContext& ctx) {
        nlohmann::json out = nlohmann::json::array();
        for (const V& item : v) out.push_back(FieldTraits<V>::Write(item, ctx));
        return out;
    }
    // Each item goes through its own Copy instead of assigning the vector, because references
    // inside the items have to be remapped to the clone.
    static void Copy(const std::vector<V>& s, std::vector<V>& d, const CloneMap& map) {
        d.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i) FieldTraits<V>::Copy(s[i], d[i], map);
    }
};

// The named members of a type: fields of a component, or of a plain authored struct.
template <class S>
struct MemberTable {
    struct Entry {
        std::string name;
        std::string (*typeName)();
        std::function<bool(S&, const nlohmann::json&, FieldReadContext&, std::string&)> read;
        std::function<nlohmann::json(const S&, const FieldWriteContext&)> write;
        std::function<void(const S&, S&, const CloneMap&)> copy;
    };
    std::vector<Entry> entries;

    // V is deduced from the member pointer, so the traits follow the declared type of the member
    // and cannot disagree with it. The lambdas capture the member pointer, not an instance, so one
    // table serves every S.
    template <class V>
    void Add(const char* name, V S::*member) {
        entries.push_back(Entry{name, &FieldTraits<V>::Name,
            [member](S& s, const nlohmann::json& j, FieldReadContext& ctx, std::string& e) {
                return FieldTraits<V>::Read(j, s.*member, ctx, e);
            },
            [member](const S& s, const FieldWriteContext& ctx) { return FieldTraits<V>::Write(s.*member, ctx); },
            [member](const S& src, S& dst, const CloneMap& map) { FieldTraits<V>::Copy(src.*member, dst.*member, map); }});
    }
};

template <class S>
class StructBuilder {
public:
    explicit StructBuilder(MemberTable<S>& table) : _table(table) {}
    template <class V>
    StructBuilder& Field(const char* name, V S::*member) {
        _table.Add(name, member);
        return *this;
    }

private:
    MemberTable<S>& _table;
};

template <class S>
concept ReflectedStruct = requires(StructBuilder<S>& b) {
    S::ReflectStruct(b);
};

template <ReflectedStruct S>
struct FieldTraits<S> {
    // Built by ReflectStruct on first use and then shared by all reads, writes and copies of S. It
    // does not change afterwards, so pointers to its entries stay valid.
    static const MemberTable<S>& Table() {
        static const MemberTable<S> table = [] {
            MemberTable<S> t;
            StructBuilder<S> b(t);
            S::ReflectStruct(b);
            return t;
        }();
        return table;
    }
    static std::string Name() { return "object"; }
    static bool Read(const nlohmann::json& j, S& v, FieldReadContext& ctx, std::string& e) {
        if (!j.is_object()) return reflect_detail::Fail(e, "expected an object");
        // Walks the keys of the JSON, not the table: a misspelt key is reported, and a field that
        // is absent keeps the value v already has. Keys before a failing one have already been
        // applied.
        for (auto it = j.begin(); it != j.end(); ++it) {
            const typename MemberTable<S>::Entry* found = nullptr;
            for (const auto& entry : Table().entries)
                if (entry.name == it.key()) found = &entry;
            if (!found) return reflect_detail::Fail(e, "unknown field \"" + it.key() + "\"");
            std::string inner;
            if (!found->read(v, it.value(), ctx, inner)) return reflect_detail::Fail(e, "field \"" + it.key() + "\": " + inner);
        }
        return true;
    }
    static nlohmann::json Write(const S& v, const FieldWriteContext& ctx) {
        nlohmann::json out = nlohmann::json::object();
        for (const auto& entry : Table().entries) out[entry.name] = entry.write(v, ctx);
        return out;
    }
    static void Copy(const S& s, S& d, const CloneMap& map) {
        for (const auto& entry : Table().entries) entry.copy(s, d, map);
    }
};

namespace reflect_detail {
// Asset fields whose type is loaded when needed (Locate is declared for them alone).
template <class V>
concept Locatable = requires(const nlohmann::json& j, std::string& e) {
    { FieldTraits<V>::Locate(j, e) } -> std::same_as<bool>;
};
// Picks a check that a path exists without loading the asset. It is null for other types,
// including a list of such assets, since the list traits have no Locate; test it before calling.
template <class V>
bool (*LocatorOf())(const nlohmann::json&, std::string&) {
    if constexpr (Locatable<V>)
        return &FieldTraits<V>::Locate;
    else
        return nullptr;
}
}  // namespace reflect_detail

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : _info(info) {}

    // Owner is deduced apart from T because a pointer to an inherited member, even when written
    // through T, has the base class in its type.
    template <class V, class Owner>
    TypeBuilder& Field(const char* name, V Owner::*member) {
        static_assert(std::is_base_of_v<Owner, T>, "the field must belong to the type or its bases");
        // "type" and "enabled" are the template loader's own keys of a component.
        if (std::string_view(name) == "type" || std::string_view(name) == "enabled")
            Debug::LogError(_info.name() + ": the field name \"" + name + "\" is reserved in templates");
        // The stored functions take a Component and cast it down to T without a check, so they may
        // be given instances of T or of types derived from it and nothing else.
        _info.AddField(FieldInfo{name, &FieldTraits<V>::Name,
            [member](Component& c, const nlohmann::json& j, FieldReadContext& ctx, std::string& e) {
                return FieldTraits<V>::Read(j, static_cast<T&>(c).*member, ctx, e);
            },
            [member](const Component& c, const FieldWriteContext& ctx) {
                return FieldTraits<V>::Write(static_cast<const T&>(c).*member, ctx);
            },
            [member](const Component& src, Component& dst, const CloneMap& map) {
                FieldTraits<V>::Copy(static_cast<const T&>(src).*member, static_cast<T&>(dst).*member, map);
            },
            reflect_detail::LocatorOf<V>()});
        return *this;
    }

    // Accepts only methods that take nothing, return nothing and are not const; others do not
    // match this signature. The same unchecked cast to T applies as in Field.
    template <class Owner>
    TypeBuilder& Method(const char* name, void (Owner::*method)()) {
        static_assert(std::is_base_of_v<Owner, T>, "the method must belong to the type or its bases");
        _info.AddMethod(name, [method](Component& c) { (static_cast<T&>(c).*method)(); });
        return *this;
    }

private:
    TypeInfo& _info;
};

namespace reflect_detail {
// The cast matches the exact signature. A type that merely inherits Reflect has one taking its
// base's TypeBuilder, which does not match, so the base's fields are not registered again under
// the derived type.
template <class T>
concept HasOwnReflect = requires {
    static_cast<void (*)(TypeBuilder<T>&)>(&T::Reflect);
};
}

// Builds the one TypeInfo of T and fills it in order: base, instance test, factory, members,
// registry. StaticType keeps the result in a static, so this body runs once for each type that
// uses WY_REGISTER.
template <class T>
TypeInfo& RegisterComponentType(const char* name) {
    const TypeInfo* base = nullptr;
    static_assert(HasOwnTypeRecord<T>, "a registered type declares its record with WY_COMPONENT");
    if constexpr (!std::is_same_v<typename T::Super, void>) {
        static_assert(std::is_base_of_v<typename T::Super, T>, "WY_COMPONENT names a base the type does not derive from");
        // If the base comes from WY_REGISTER, this call registers it first, so the order in which
        // the .cpp files are initialised does not matter.
        base = &T::Super::StaticType();
    }
    // Static, since its address is handed to the registry and to derived types and has to stay
    // valid.
    static TypeInfo info(name, base);
    info.SetInstanceTest([](const Component& c) {
        if constexpr (std::is_same_v<T, Component>)
            return true;
        else
            return dynamic_cast<const T*>(&c) != nullptr;
    });
    // Abstract types and those without a public default constructor get no factory; new T() would
    // not compile for them.
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        info.SetFactory([] { return std::unique_ptr<Component>(new T()); });
    if constexpr (reflect_detail::HasOwnReflect<T>) {
        TypeBuilder<T> builder(info);
        T::Reflect(builder);
    }
    TypeRegistry::Get().Register(&info);
    return info;
}

}  // namespace platform

// Defines Type::StaticType() and registers the type before main() runs.
#define WY_REGISTER(Type)                                                                   \
    const ::platform::TypeInfo& Type::StaticType() {                                        \
        static ::platform::TypeInfo& info = ::platform::RegisterComponentType<Type>(#Type); \
        return info;                                                                        \
    }                                                                                       \
    namespace {                                                                             \
    [[maybe_unused]] const ::platform::TypeInfo& wyRegistered##Type = Type::StaticType();   \
    }
