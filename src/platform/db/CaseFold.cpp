/*
 * Folds letter case one code point at a time, for C++ callers and for SQL alike. Both routes share
 * mapped(), except that the SQL function handles pure ASCII bytes itself with the same result.
 * Registration puts one callback behind both SQL names and tells them apart by the user data
 * pointer.
 */
#include "platform/db/CaseFold.h"

#include <QByteArray>
#include <QChar>
#include <sqlite3.h>

namespace db {

namespace {

QString mapped(const QString &text, bool upper)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        // A valid surrogate pair is folded as one code point and uses up two units; a lone
        // surrogate goes through as a single unit.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        const char32_t m = upper ? QChar::toUpper(c) : QChar::toLower(c);
        if (QChar::requiresSurrogates(m)) {
            out += QChar(QChar::highSurrogate(m));
            out += QChar(QChar::lowSurrogate(m));
        } else {
            out += QChar(char16_t(m));
        }
    }
    return out;
}

// UPPER(x) and LOWER(x): NULL stays NULL, anything else is read as text, as the
// engine's own functions do.
void sqlCase(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Only the pointer counts: upper is registered with an address, lower with null.
    const bool upper = sqlite3_user_data(ctx) != nullptr;
    const auto *text = sqlite3_value_text(argv[0]);
    const int bytes = sqlite3_value_bytes(argv[0]);
    // NULL was handled above, so a missing text here means the conversion ran out of memory.
    if (!text) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    bool ascii = true;
    for (int i = 0; i < bytes && ascii; ++i)
        ascii = text[i] < 0x80;
    if (ascii) {
        // The hot path of every lookup by code: no conversion.
        auto *out = static_cast<unsigned char *>(sqlite3_malloc(bytes + 1));
        if (!out) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
        for (int i = 0; i < bytes; ++i) {
            const unsigned char c = text[i];
            // Upper and lower ASCII letters lie 32 apart: 'a' is 97 and becomes 65, 'A'.
            out[i] = upper ? (c >= 'a' && c <= 'z' ? c - 32 : c) : (c >= 'A' && c <= 'Z' ? c + 32 : c);
        }
        out[bytes] = 0;
        // SQLite takes over the buffer and releases it with sqlite3_free, so it must come from
        // sqlite3_malloc.
        sqlite3_result_text(ctx, reinterpret_cast<const char *>(out), bytes, sqlite3_free);
        return;
    }
    const QByteArray folded = mapped(QString::fromUtf8(reinterpret_cast<const char *>(text), bytes), upper).toUtf8();
    // SQLite copies the bytes, as folded dies on return. Its own size is passed because the UTF-8
    // length can change: "ı" has two bytes, its capital "I" one.
    sqlite3_result_text(ctx, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

} // namespace

QString upperCase(const QString &text)
{
    return mapped(text, true);
}

QString lowerCase(const QString &text)
{
    return mapped(text, false);
}

void registerCaseFolding(void *sqliteHandle)
{
    auto *handle = static_cast<sqlite3 *>(sqliteHandle);
    // Static because SQLite keeps the address for as long as the function is registered.
    static int upperMark = 1;
    sqlite3_create_function_v2(handle, "upper", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &upperMark, sqlCase, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(handle, "lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sqlCase, nullptr,
                               nullptr, nullptr);
}

} // namespace db
