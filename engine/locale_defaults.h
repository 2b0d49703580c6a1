#pragma once

#include "engine/code_page.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace lettrova {

// The locale that text defaults follow: LC_ALL, else LC_CTYPE, else LANG (the first that is
// set and not empty); empty when none is.
QByteArray LocaleFromEnvironment();

// The ANSI code page that Windows assigns to a locale's language and territory ("ru_RU.UTF-8"
// gives 1251, "zh_TW" 950): 1252 for Western languages, for C, POSIX, an empty or an unknown
// locale.
int AnsiCodePageOf(QByteArrayView locale);

// The casing language of a locale: Turkish for Turkish and Azeri, else neutral.
CasingLanguage CasingLanguageOf(QByteArrayView locale);

// What the engine reads legacy text as and which casing language it follows.
struct TextLanguage {
    std::shared_ptr<const CodePage> codePage; // never null
    CasingLanguage casing = CasingLanguage::Neutral;
};

// The text language in use: the locale's (from the environment, when first asked) unless
// SetTextLanguage chose another.
TextLanguage ActiveTextLanguage();

// The casing language in use, as ActiveTextLanguage() gives it, without building its code page.
CasingLanguage ActiveCasingLanguage();

// Sets the text language from a code page name that iconv knows (empty: the locale's ANSI
// code page) and a locale (empty: the environment's). Returns false, changing nothing, when
// the code page is unknown or not one the engine can keep. Call before converting.
bool SetTextLanguage(const QByteArray &encodingName, const QByteArray &locale);

} // namespace lettrova
