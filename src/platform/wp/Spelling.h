#pragma once
// Spell checking with Hunspell: a checker for one dictionary and a highlighter
// that underlines unknown words on screen (never in print: it only adds layout
// formats to the shown document). A checker may be shared between editors and
// threads: its calls take turns.

#include <QList>
#include <QString>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <memory>

namespace wp {

class SpellChecker {
public:
    ~SpellChecker();
    // Opens "<name>.aff"/"<name>.dic"; nullptr when missing or unreadable.
    static std::unique_ptr<SpellChecker> open(const QString &affixFile, const QString &dictionaryFile);
    // The German dictionary from the usual folders (beside the program first).
    static std::unique_ptr<SpellChecker> german();
    // The German dictionary read once per program run and shared: reading it takes
    // tens of milliseconds. It is read again when the files found are others than
    // those read (another folder, a file replaced or changed); nullptr when none.
    static std::shared_ptr<SpellChecker> sharedGerman();

    bool isCorrect(const QString &word) const;
    QStringList suggestions(const QString &word) const;
    // The personal word list: one word a line, UTF-8; its words count as correct
    // and addWord appends to it. A missing file is created on the first word.
    bool setPersonalWordList(const QString &fileName);
    // Accepts the word (and keeps it in the personal word list, when there is one).
    void addWord(const QString &word);

private:
    SpellChecker() = default;
    struct Private;
    std::unique_ptr<Private> d;
};

// What every check of the program run passes over; set by the settings dialog.
struct SpellOptions {
    bool ignoreUpperCase = false;  // words in capitals only ("AG", "NRW")
    bool whileTyping = true;       // the report-card editors underline while the user types
};
SpellOptions spellOptions();
void setSpellOptions(const SpellOptions &options);

// The words of a text that the checker and the options count as wrong: their
// start and length in the text, in order.
struct SpellHit {
    int start = 0;
    int length = 0;
};
QList<SpellHit> misspelledWords(const SpellChecker &checker, const QString &text);

class SpellHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    SpellHighlighter(QTextDocument *document, std::shared_ptr<SpellChecker> checker);
    ~SpellHighlighter() override;
    SpellChecker &checker() { return *m_checker; }

protected:
    void highlightBlock(const QString &text) override;

private:
    std::shared_ptr<SpellChecker> m_checker;
};

}  // namespace wp
