#pragma once
// The kit's translations: a table of texts by key in several languages, read from the resources
// folders "I18n" (the game's words) and "I18nBase" (the kit's own), each a Translations.json:
//
//   { "languages": ["EN", "FR", ...], "strings": { "PLAY": { "EN": "PLAY", "FR": "JOUER" }, ... } }
//
// The first language is the player's stored choice, else the system's (LC_ALL, LC_MESSAGES, LANG:
// "fr_FR.UTF-8" reads as FR), else the table's first. A key with no text in the current language
// reads as itself; a missing or broken file is one log line and leaves the keys showing. Texts that
// carry an I18nElement change all at once when the language does.
#include <map>
#include <string>
#include <vector>

#include "kit/BaseManager.h"
#include "platform/scene/Ref.h"
#include "platform/ui/UiEvent.h"

namespace Tavrin::Mosskit {

class I18nElement;

class I18nManager : public BaseManager {
    WY_COMPONENT(I18nManager, BaseManager)
public:
    static inline const char* GAME_TABLE = "I18n/Translations";
    static inline const char* KIT_TABLE = "I18nBase/Translations";
    static inline const char* DEFAULT_LANGUAGE = "EN";
    // Texts say "[GAME]" where the game's name goes.
    static inline const char* GAME_MARKER = "[GAME]";
    static inline std::string productName = "Wreckyard";

    static platform::Ref<I18nManager> instance;
    // The translation through the live manager; the key itself when there is none.
    static std::string Translate(const std::string& key);
    // A system locale ("de_AT.UTF-8", "pt", "C") as a two-letter upper-case code; "" for none.
    static std::string LanguageOfLocale(const std::string& locale);

    platform::UiEvent<> onChange;

    void Awake() override;
    void OnDestroy() override;

    std::string GetString(const std::string& key) const;
    std::string GetLanguage() const { return _language; }
    const std::vector<std::string>& languages() const { return _languages; }
    // The next language of the table (after the last, the first), stored and shown everywhere.
    void NextLanguages();
    void SetLanguage(const std::string& code);
    // What the language button shows: the current language's code.
    std::string GetCurrentStrite() const { return _language; }
    void AddElement(I18nElement* element);
    void DelElement(I18nElement* element);

    // Reads one table over the ones read before; false (and one log line) when it cannot be used.
    bool LoadTable(const std::string& resourcePath);

    // One table file's content: its languages in order, its texts, and how many entries were not texts.
    struct Table {
        std::vector<std::string> languages;
        std::map<std::string, std::map<std::string, std::string>> strings;  // key -> language -> text
        int skipped = 0;
    };
    // False with a message naming `file` when the text is not a translation table.
    static bool ParseTable(const std::string& text, const std::string& file, Table& table, std::string& error);

private:
    void ChooseFirstLanguage();
    void Refresh();

    std::vector<std::string> _languages;
    std::map<std::string, std::map<std::string, std::string>> _strings;  // key -> language -> text
    std::string _language = DEFAULT_LANGUAGE;
    std::vector<platform::Ref<I18nElement>> _elements;
};

}  // namespace Tavrin::Mosskit
