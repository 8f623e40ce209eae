/*
 * Loads the translation tables, picks a language and serves texts by key. Awake merges the kit's
 * table and then the game's into one map of key to language to text, chooses the language from the
 * merged list, and brings in the elements already in the scene. Later changes go through
 * SetLanguage, which stores the choice and calls Refresh to update the registered elements and
 * then notify onChange listeners. Lookups go through the static Translate, which works before a
 * manager exists.
 */
#include "kit/I18nManager.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "kit/I18nElement.h"
#include "kit/QXDataManager.h"
#include "kit/QXManager.h"
#include "platform/debug/Log.h"
#include "platform/resources/JsonText.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Scene.h"

namespace Tavrin::Mosskit {
using namespace platform;

WY_REGISTER(I18nManager)

Ref<I18nManager> I18nManager::instance;

// Without a manager the key comes back unchanged, with any game marker still in it.
std::string I18nManager::Translate(const std::string& key) {
    I18nManager* manager = instance.get();
    return manager ? manager->GetString(key) : key;
}

// Takes the two-letter language from a locale name, in capitals: "fr_FR.UTF-8" gives "FR", while
// "fra" gives an empty string. The casts to unsigned char are needed because isalpha and toupper
// are undefined for negative values.
std::string I18nManager::LanguageOfLocale(const std::string& locale) {
    if (locale.size() < 2 || locale == "C" || locale == "POSIX") return "";
    if (!std::isalpha(static_cast<unsigned char>(locale[0])) || !std::isalpha(static_cast<unsigned char>(locale[1]))) return "";
    if (locale.size() > 2 && std::isalpha(static_cast<unsigned char>(locale[2]))) return "";  // three-letter codes: none of ours
    std::string code = locale.substr(0, 2);
    for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return code;
}

void I18nManager::Awake() {
    BaseManager::Awake();
    // A second manager stops here with no tables loaded, and the first stays in charge.
    if (instance && instance.get() != this) return;
    instance = this;
    // The order matters: the game's table comes second so that its texts replace the kit's for the
    // same key and language, and the language can only be chosen once both lists are in.
    LoadTable(KIT_TABLE);
    LoadTable(GAME_TABLE);
    ChooseFirstLanguage();
    // Texts that woke before the kit did register now.
    if (Scene* scene = Scene::GetActiveScene())
        for (GameObject* root : scene->GetRootGameObjects())
            for (I18nElement* element : root->GetComponentsInChildren<I18nElement>(true)) {
                AddElement(element);
                element->UpdateText();
            }
}

void I18nManager::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
    BaseManager::OnDestroy();
}

// Returns false with a reason in error when the text is not JSON or lacks the two main parts.
// Smaller faults do not reject the table: they are left out, and those among the strings are
// counted in skipped.
bool I18nManager::ParseTable(const std::string& text, const std::string& file, Table& table, std::string& error) {
    nlohmann::json root;
    std::string why;
    if (!JsonText::Parse(text, file, root, why)) {
        error = why;
        return false;
    }
    // The checks run left to right: the object test and contains must come before the lookups by
    // name, which would throw on an array.
    if (!root.is_object() || !root.contains("languages") || !root["languages"].is_array() || !root.contains("strings") ||
        !root["strings"].is_object()) {
        error = file + ": not a translation table (an object with \"languages\" and \"strings\")";
        return false;
    }
    for (const auto& code : root["languages"])
        if (code.is_string()) table.languages.push_back(code.get<std::string>());
    for (const auto& [key, texts] : root["strings"].items()) {
        if (!texts.is_object()) {
            ++table.skipped;
            continue;
        }
        // Each language is judged alone: {"EN": "Play", "FR": 3} keeps the English text and adds
        // one to skipped.
        for (const auto& [language, value] : texts.items())
            if (value.is_string())
                table.strings[key][language] = value.get<std::string>();
            else
                ++table.skipped;
    }
    return true;
}

bool I18nManager::LoadTable(const std::string& resourcePath) {
    const std::string file = Resources::FindFile(resourcePath, {".json"});
    if (file.empty()) {
        Debug::LogError("[Mosskit][I18N] no translation table " + resourcePath + ".json: its keys show as they are");
        return false;
    }
    std::string text, error;
    // The file is parsed into a local table, so one that fails leaves the strings already loaded
    // untouched.
    Table table;
    if (!Resources::ReadFile(file, text, error) || !ParseTable(text, file, table, error)) {
        Debug::LogError("[Mosskit][I18N] " + error);
        return false;
    }
    // Codes keep the order in which they are first seen, which is also the order NextLanguages
    // steps through.
    for (const std::string& code : table.languages)
        if (std::find(_languages.begin(), _languages.end(), code) == _languages.end()) _languages.push_back(code);
    for (auto& [key, texts] : table.strings)
        for (auto& [language, value] : texts) _strings[key][language] = std::move(value);
    if (table.skipped)
        Debug::LogWarning(
            "[Mosskit][I18N] " + file + ": " + std::to_string(table.skipped) + " entries are not texts and were left out");
    return true;
}

// Tries the player's stored language, then the system locale, then the default. The result is not
// stored, so the locale is consulted again on the next run until SetLanguage saves a choice.
void I18nManager::ChooseFirstLanguage() {
    auto known = [this](const std::string& code) {
        return std::find(_languages.begin(), _languages.end(), code) != _languages.end();
    };
    std::string stored;
    if (QXManager* kit = qxManager(); kit && kit->dataManager && kit->dataManager->HasLanguage())
        stored = kit->dataManager->GetLanguage();
    if (known(stored)) {
        _language = stored;
        return;
    }
    // With LC_ALL=de_DE and LANG=fr_FR, a table without "DE" goes to the default, not to French.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        std::string code = LanguageOfLocale(value);
        if (known(code)) {
            _language = code;
            return;
        }
        break;  // the first variable that is set decides, as the C library does
    }
    // The first listed language is used only when there are languages and the default is not among
    // them.
    _language = known(DEFAULT_LANGUAGE) || _languages.empty() ? DEFAULT_LANGUAGE : _languages.front();
}

// A missing or empty translation falls back to the key itself, not to another language.
std::string I18nManager::GetString(const std::string& key) const {
    std::string out = key;
    if (auto it = _strings.find(key); it != _strings.end())
        if (auto text = it->second.find(_language); text != it->second.end() && !text->second.empty()) out = text->second;
    // The kit's texts name the game by a marker.
    const std::string marker = GAME_MARKER;
    // The search resumes where the name was inserted, so productName must not contain the marker.
    for (size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at))
        out.replace(at, marker.size(), productName);
    return out;
}

// An unknown code is ignored, leaving both the language and the stored setting as they were.
void I18nManager::SetLanguage(const std::string& code) {
    if (std::find(_languages.begin(), _languages.end(), code) == _languages.end()) return;
    _language = code;
    if (QXManager* kit = qxManager(); kit && kit->dataManager) kit->dataManager->SetLanguage(code);
    Refresh();
}

void I18nManager::NextLanguages() {
    if (_languages.empty()) return;
    auto it = std::find(_languages.begin(), _languages.end(), _language);
    // Wraps at the end: with three languages, index 2 gives (2 + 1) % 3 = 0. A current language
    // that is not listed also leads to the first.
    size_t next = it == _languages.end() ? 0 : (static_cast<size_t>(it - _languages.begin()) + 1) % _languages.size();
    SetLanguage(_languages[next]);
}

void I18nManager::Refresh() {
    // References to destroyed elements are dropped first, so the loop below can call each one
    // without a check.
    _elements.erase(
        std::remove_if(_elements.begin(), _elements.end(), [](const Ref<I18nElement>& e) { return !e; }), _elements.end());
    for (const Ref<I18nElement>& element : _elements) element->UpdateText();
    // Listeners run after the elements, so they see texts already in the new language.
    onChange.Invoke();
}

void I18nManager::AddElement(I18nElement* element) {
    // Duplicates are refused, since an element may be added both by its own Awake and by the
    // manager's scan.
    if (element && std::find(_elements.begin(), _elements.end(), Ref<I18nElement>(element)) == _elements.end())
        _elements.push_back(element);
}

void I18nManager::DelElement(I18nElement* element) {
    _elements.erase(std::remove(_elements.begin(), _elements.end(), Ref<I18nElement>(element)), _elements.end());
}

}  // namespace Tavrin::Mosskit
