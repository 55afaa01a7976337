/*
 * Checks words against a Hunspell dictionary and underlines the unknown ones in a text document. A
 * SpellChecker owns the Hunspell handle and the converters to and from the dictionary's encoding,
 * and its mutex lets one call at a time use them. The highlighter passes a block's text to
 * misspelledWords, which cuts it into words, applies the options of the program run and asks
 * isCorrect about the rest. sharedGerman keeps one loaded dictionary for its callers and replaces
 * it when the files on disk differ.
 */
#include "platform/wp/Spelling.h"

#include "platform/os/PrivateFiles.h"

#include <atomic>

#include <QCoreApplication>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <hunspell.h>

namespace wp {

struct SpellChecker::Private {
    Hunhandle *handle = nullptr;
    QStringEncoder encoder;
    QStringDecoder decoder;
    // Path of the personal word list; while it is empty, addWord keeps words in memory only.
    QString personal;
    // Hunspell and the converters keep state between calls: one call at a time.
    QMutex mutex;
};

SpellChecker::~SpellChecker()
{
    // The handle is null when open gave up after Hunspell_create failed, and then there is nothing
    // to destroy.
    if (d && d->handle)
        Hunspell_destroy(d->handle);
}

std::unique_ptr<SpellChecker> SpellChecker::open(const QString &affixFile, const QString &dictionaryFile)
{
    if (!QFileInfo(affixFile).isReadable() || !QFileInfo(dictionaryFile).isReadable())
        return nullptr;
    // The constructor is private, so std::make_unique cannot reach it and new is called directly.
    std::unique_ptr<SpellChecker> checker(new SpellChecker);
    checker->d = std::make_unique<Private>();
    checker->d->handle =
        Hunspell_create(QFile::encodeName(affixFile).constData(), QFile::encodeName(dictionaryFile).constData());
    if (!checker->d->handle)
        return nullptr;
    const QByteArray encoding = Hunspell_get_dic_encoding(checker->d->handle);
    checker->d->encoder = QStringEncoder(encoding.constData());
    checker->d->decoder = QStringDecoder(encoding.constData());
    // Qt may not know the encoding the dictionary names. Both converters then change to Latin-1
    // together, since words sent to Hunspell and suggestions coming back must use the same
    // encoding.
    if (!checker->d->encoder.isValid()) {
        checker->d->encoder = QStringEncoder(QStringEncoder::Latin1);
        checker->d->decoder = QStringDecoder(QStringDecoder::Latin1);
    }
    return checker;
}

namespace {

// The folders a German dictionary is looked for in, beside the program first.
QStringList germanFolders()
{
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/dictionaries"),
            QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell/dicts")};
}

QString affixIn(const QString &folder)
{
    return folder + QStringLiteral("/de_DE.aff");
}

QString dictionaryIn(const QString &folder)
{
    return folder + QStringLiteral("/de_DE.dic");
}

// What a reading of the dictionary depends on: its files, their sizes and times.
QString filesStamp(const QString &folder)
{
    QString stamp;
    for (const QString &path : {affixIn(folder), dictionaryIn(folder)}) {
        const QFileInfo file(path);
        stamp += file.absoluteFilePath() + QLatin1Char('|') + QString::number(file.size()) + QLatin1Char('|') +
                 QString::number(file.lastModified().toMSecsSinceEpoch()) + QLatin1Char('\n');
    }
    return stamp;
}

}  // namespace

std::unique_ptr<SpellChecker> SpellChecker::german()
{
    for (const QString &folder : germanFolders()) {
        if (auto checker = open(affixIn(folder), dictionaryIn(folder)))
            return checker;
    }
    return nullptr;
}

std::shared_ptr<SpellChecker> SpellChecker::sharedGerman()
{
    static QMutex mutex;
    static std::shared_ptr<SpellChecker> shared;
    static QString sharedStamp;
    // Held while the files are read as well, so threads that ask at the same time wait for one
    // reading instead of each starting their own.
    const QMutexLocker lock(&mutex);
    for (const QString &folder : germanFolders()) {
        if (!QFileInfo(affixIn(folder)).isReadable() || !QFileInfo(dictionaryIn(folder)).isReadable())
            continue;
        // Taken before the files are read: if they change during the reading, the stored stamp is
        // already out of date and the next call reads them again.
        const QString stamp = filesStamp(folder);
        if (shared && stamp == sharedStamp)
            return shared;
        if (std::shared_ptr<SpellChecker> checker = open(affixIn(folder), dictionaryIn(folder))) {
            // Editors that hold the former dictionary keep it until they let it go.
            shared = std::move(checker);
            // The new checker starts with the dictionary's own words; a personal word list set on
            // the former one has to be set again.
            sharedStamp = stamp;
            return shared;
        }
    }
    return nullptr;
}

bool SpellChecker::isCorrect(const QString &word) const
{
    const QMutexLocker lock(&d->mutex);
    // The bytes stay in a named variable because Hunspell gets a bare pointer into them, which
    // must remain valid during the call.
    const QByteArray encoded = d->encoder.encode(word);
    return Hunspell_spell(d->handle, encoded.constData()) != 0;
}

QStringList SpellChecker::suggestions(const QString &word) const
{
    const QMutexLocker lock(&d->mutex);
    char **list = nullptr;
    const QByteArray encoded = d->encoder.encode(word);
    const int n = Hunspell_suggest(d->handle, &list, encoded.constData());
    QStringList out;
    for (int i = 0; i < n; ++i)
        out.append(d->decoder.decode(QByteArray(list[i])));
    // Hunspell allocated the list, so it must free it too; the suggestions have been decoded into
    // strings of their own by now.
    Hunspell_free_list(d->handle, &list, n);
    return out;
}

bool SpellChecker::setPersonalWordList(const QString &fileName)
{
    const QMutexLocker lock(&d->mutex);
    // Stored before the file is looked at, so that addWord can create a list that does not exist
    // yet. Words from a list loaded earlier stay accepted, as nothing is removed from Hunspell.
    d->personal = fileName;
    QFile file(fileName);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString word = QString::fromUtf8(line).trimmed();
        if (!word.isEmpty())
            Hunspell_add(d->handle, QByteArray(d->encoder.encode(word)).constData());
    }
    return true;
}

void SpellChecker::addWord(const QString &word)
{
    const QString w = word.trimmed();
    if (w.isEmpty())
        return;
    const QMutexLocker lock(&d->mutex);
    // Comes before the file is touched, so the word is accepted by this checker even when it
    // cannot be saved.
    Hunspell_add(d->handle, QByteArray(d->encoder.encode(w)).constData());
    if (d->personal.isEmpty())
        return;
    // Written without the private writer: words are appended to the personal word
    // list, which may hold pupils' names and is kept the user's alone.
    QFile file(d->personal);
    // Append mode creates a missing file. The word is written only after makePrivateFile has
    // succeeded.
    if (file.open(QIODevice::Append | QIODevice::Text) && os::makePrivateFile(file))
        file.write(w.toUtf8() + '\n');
}

SpellHighlighter::SpellHighlighter(QTextDocument *document, std::shared_ptr<SpellChecker> checker)
    : QSyntaxHighlighter(document), m_checker(std::move(checker))
{
}

SpellHighlighter::~SpellHighlighter() = default;

void SpellHighlighter::highlightBlock(const QString &text)
{
    QTextCharFormat wrong;
    wrong.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    wrong.setUnderlineColor(Qt::red);
    // The hits count from the start of this block's text, just as setFormat expects. Blocks
    // already shown change only when they are highlighted again.
    for (const SpellHit &hit : misspelledWords(*m_checker, text))
        setFormat(hit.start, hit.length, wrong);
}

namespace {
// Atomic, so that checks on other threads can read the options without a lock while they are being
// set.
std::atomic<bool> ignoreUpperCaseOption{false};
std::atomic<bool> whileTypingOption{true};
}

SpellOptions spellOptions()
{
    SpellOptions options;
    options.ignoreUpperCase = ignoreUpperCaseOption.load();
    options.whileTyping = whileTypingOption.load();
    return options;
}

void setSpellOptions(const SpellOptions &options)
{
    ignoreUpperCaseOption = options.ignoreUpperCase;
    whileTypingOption = options.whileTyping;
}

QList<SpellHit> misspelledWords(const SpellChecker &checker, const QString &text)
{
    static const QRegularExpression word(QStringLiteral("[\\p{L}][\\p{L}\\-']*"));
    // Read once per text, so that all its words are judged by the same options.
    const SpellOptions options = spellOptions();
    QList<SpellHit> hits;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        QString w = m.captured();
        // Only the end is cut, so the captured start still holds: in "Die Haus- und" the match
        // "Haus-" becomes a word at 4 with length 4. The pattern demands a letter first, so the
        // loop stops before the word is empty.
        while (w.endsWith(QLatin1Char('-')) || w.endsWith(QLatin1Char('\'')))
            w.chop(1);
        // Single letters are passed over, with them the "s" left when a typographic apostrophe,
        // which the pattern does not match, splits "geht’s".
        if (w.size() < 2 || (options.ignoreUpperCase && w == w.toUpper()))
            continue;
        if (!checker.isCorrect(w))
            hits.append({int(m.capturedStart()), int(w.size())});
    }
    return hits;
}

}  // namespace wp
