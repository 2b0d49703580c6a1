#include "engine/locale_defaults.h"

#include "app/failure.h"

#include <QList>

#include <mutex>

namespace lettrova {
namespace {

struct LanguageCodePage {
    const char *languages; // space-separated ISO 639 codes
    int codePage;
};

// Windows' ANSI code page of each language; territories matter only for Chinese.
constexpr LanguageCodePage kCodePages[] = {
    {"pl cs sk hu sl hr ro sq bs sh", 1250},
    {"ru uk be bg sr mk kk ky tt mn tg ba sah", 1251},
    {"el", 1253},
    {"tr az", 1254},
    {"he yi", 1255},
    {"ar fa ur ps ug sd ku", 1256},
    {"lt lv et", 1257},
    {"vi", 1258},
    {"th", 874},
    {"ja", 932},
    {"ko", 949},
};

// "ll_TT.codeset@modifier" -> ("ll", "TT").
std::pair<QByteArray, QByteArray> LanguageAndTerritory(QByteArrayView locale) {
    QByteArray name = locale.toByteArray();
    for (const char end : {'.', '@'}) {
        const qsizetype at = name.indexOf(end);
        if (at >= 0) {
            name.truncate(at);
        }
    }
    const qsizetype underscore = name.indexOf('_');
    if (underscore < 0) {
        return {name.toLower(), QByteArray()};
    }
    return {name.left(underscore).toLower(), name.mid(underscore + 1).toUpper()};
}

QByteArray IconvNameOf(int codePage) {
    return "CP" + QByteArray::number(codePage);
}

std::mutex activeMutex;
// Set once, then replaced only by SetTextLanguage. A locale's own code page is built when first
// needed (then `active->codePage` is null and `pendingLocale` names the locale): building it
// loads iconv's modules, and most runs meet no legacy text.
TextLanguage *active = nullptr;
QByteArray pendingLocale;

TextLanguage LanguageFor(const QByteArray &encodingName, const QByteArray &locale) {
    const CasingLanguage casing = CasingLanguageOf(locale);
    const QByteArray name =
        encodingName.isEmpty() ? IconvNameOf(AnsiCodePageOf(locale)) : encodingName;
    TextLanguage language{CodePage::Find(name, casing), casing};
    if (!language.codePage && encodingName.isEmpty()) {
        language.codePage = CodePage::Find(IconvNameOf(1252), casing); // iconv lacks it
    }
    return language;
}

// The active language, its code page still to be built where it is the locale's; with the
// lock held.
TextLanguage &ActiveLocked() {
    if (!active) {
        pendingLocale = LocaleFromEnvironment();
        active = new TextLanguage{nullptr, CasingLanguageOf(pendingLocale)};
    }
    return *active;
}

} // namespace

QByteArray LocaleFromEnvironment() {
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const QByteArray value = qgetenv(variable);
        if (!value.isEmpty()) {
            return value;
        }
    }
    return {};
}

int AnsiCodePageOf(QByteArrayView locale) {
    const auto [language, territory] = LanguageAndTerritory(locale);
    if (language == "zh") {
        return territory == "TW" || territory == "HK" || territory == "MO" ? 950 : 936;
    }
    for (const LanguageCodePage &entry : kCodePages) {
        if (QByteArray(entry.languages).split(' ').contains(language)) {
            return entry.codePage;
        }
    }
    return 1252;
}

CasingLanguage CasingLanguageOf(QByteArrayView locale) {
    const QByteArray language = LanguageAndTerritory(locale).first;
    return language == "tr" || language == "az" ? CasingLanguage::Turkish : CasingLanguage::Neutral;
}

TextLanguage ActiveTextLanguage() {
    const std::lock_guard lock(activeMutex);
    TextLanguage &language = ActiveLocked();
    if (!language.codePage) {
        language = LanguageFor(QByteArray(), pendingLocale);
        if (!language.codePage) {
            // Without even iconv's CP1252 no legacy text can be read; a file that needs it fails.
            throw Failure(QStringLiteral("No legacy code page is available (iconv lacks CP1252)"));
        }
    }
    return language;
}

CasingLanguage ActiveCasingLanguage() {
    const std::lock_guard lock(activeMutex);
    return ActiveLocked().casing;
}

bool SetTextLanguage(const QByteArray &encodingName, const QByteArray &locale) {
    const QByteArray localeName = locale.isEmpty() ? LocaleFromEnvironment() : locale;
    if (encodingName.isEmpty()) {
        // The locale's own code page, or CP1252 in its stead: built when first needed.
        const std::lock_guard lock(activeMutex);
        delete active;
        active = new TextLanguage{nullptr, CasingLanguageOf(localeName)};
        pendingLocale = localeName;
        return true;
    }
    TextLanguage language = LanguageFor(encodingName, localeName);
    if (!language.codePage) {
        return false;
    }
    const std::lock_guard lock(activeMutex);
    delete active;
    active = new TextLanguage(std::move(language));
    return true;
}

} // namespace lettrova
