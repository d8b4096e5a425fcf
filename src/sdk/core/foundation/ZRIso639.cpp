/*
 * Maps the engine's languages to two-letter codes through one constant table, which is built on
 * the first call and shared by reference with every caller.
 */
#include "sdk/core/foundation/ZRIso639.h"

#include "base/Immortal.h"

namespace NYX {

// The table is const, so operator[] is not available: look a language up with find, or with at,
// which throws std::out_of_range for one that has no entry.
const ZRIso639::Table& ZRIso639::MapLanuage() {
    using enum Engine::SystemLanguage;
    // These are language codes, not country codes: Japanese is "ja" and Korean "ko". The three
    // Chinese entries share "zh", so the code alone cannot tell simplified from traditional, nor
    // be turned back into one language. The order of the rows has no effect, since the map sorts
    // by key; a second row for the same language would be dropped silently and the first kept.
    static Base::Immortal<Table> s_Codes(Table{{Afrikaans, "af"},
                                               {Arabic, "ar"},
                                               {Basque, "eu"},
                                               {Belarusian, "be"},
                                               {Bulgarian, "bg"},
                                               {Catalan, "ca"},
                                               {Chinese, "zh"},
                                               {Czech, "cs"},
                                               {Danish, "da"},
                                               {Dutch, "nl"},
                                               {English, "en"},
                                               {Estonian, "et"},
                                               {Faroese, "fo"},
                                               {Finnish, "fi"},
                                               {French, "fr"},
                                               {German, "de"},
                                               {Greek, "el"},
                                               {Hebrew, "he"},
                                               {Hungarian, "hu"},
                                               {Icelandic, "is"},
                                               {Indonesian, "id"},
                                               {Italian, "it"},
                                               {Japanese, "ja"},
                                               {Korean, "ko"},
                                               {Latvian, "lv"},
                                               {Lithuanian, "lt"},
                                               {Norwegian, "no"},
                                               {Polish, "pl"},
                                               {Portuguese, "pt"},
                                               {Romanian, "ro"},
                                               {Russian, "ru"},
                                               {SerboCroatian, "sh"},
                                               {Slovak, "sk"},
                                               {Slovenian, "sl"},
                                               {Spanish, "es"},
                                               {Swedish, "sv"},
                                               {Thai, "th"},
                                               {Turkish, "tr"},
                                               {Ukrainian, "uk"},
                                               {Vietnamese, "vi"},
                                               {ChineseSimplified, "zh"},
                                               {ChineseTraditional, "zh"}});
    // Initialising a static local is thread-safe in C++, and the table is not changed afterwards,
    // so concurrent readers need no lock.
    return *s_Codes;
}

} // namespace NYX
