/*
 * Reads and changes word-processor documents through the wp layer: merge fields, variables,
 * bookmarks, check boxes, tables and styles. Files pass a size check before they are parsed, and
 * text is normalised before it enters a field. Check-box state lives in the parameter text of the
 * object itself, so setting, exporting and painting a box all work on that one string.
 * AutoFieldText supplies what a text object shows on the page, from the clock, the document and
 * the page context its caller passes in.
 */
#include "records/ZLWPT.h"

#include "core/ZLDatum.h"
#include "core/ZLProg.h"
#include "platform/os/Clock.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextTable>

// The single instance, starting with the defaults of the struct; a change to it is seen by all
// code that reads it.
TWPTAnsichtOptionen WPTAnsichtOptionen;

namespace {

const QString Ankreuzfeld = QStringLiteral("ANKREUZFELD");

// Documents larger than this are not read: no real template comes near it.
constexpr qint64 MaxDocumentFileSize = 64 * 1024 * 1024;

// The comparison is exact: "True" or "1" counts as not ticked.
bool isTicked(const QString &parameter)
{
    return parameter == QLatin1String("true") || parameter == QLatin1String("yes");
}

// The order of this list decides which box belongs to which entry of the comma text, so
// AnkreuzfelderToText and AnkreuzfelderFromText must both take their boxes from here.
QList<wp::ObjectRef> boxesOf(QTextTable *table)
{
    QList<wp::ObjectRef> out;
    for (const wp::ObjectRef &o : wp::textObjects(table)) {
        if (o.object.name == Ankreuzfeld)
            out.append(o);
    }
    return out;
}

int wordCount(const wp::Document &doc)
{
    // U+FFFC is the placeholder character of an embedded object and U+2028 a line break within a
    // paragraph; listing both keeps objects from counting as words and splits words at such
    // breaks. Empty parts are skipped, so leading or doubled blanks add nothing.
    static const QRegularExpression space(QStringLiteral("[\\s\\x{FFFC}\\x{2028}]+"));
    return int(doc.body()->toPlainText().split(space, Qt::SkipEmptyParts).size());
}

} // namespace

TZLFieldName SplitFieldName(const QString &fieldName)
{
    TZLFieldName out;
    // "@" is looked for first, so a dot before it stays part of the data name: "a.b@c" gives
    // ("a.b", "c"). A second "@" ends the scope: "a@b@c" gives scope "b".
    const qsizetype at = fieldName.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        out.Data = fieldName.left(at);
        out.Scope = fieldName.mid(at + 1).section(QLatin1Char('@'), 0, 0);
        return out;
    }
    const qsizetype dot = fieldName.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        out.Scope = fieldName.left(dot);
        // Only the part up to the next dot is kept: "a.b.c" gives scope "a" and data "b".
        out.Data = fieldName.mid(dot + 1).section(QLatin1Char('.'), 0, 0);
        return out;
    }
    out.Data = fieldName;
    return out;
}

QString GetRTFVariable(const wp::Document &doc, const QString &name)
{
    return doc.variable(name);
}

void SetRTFVariable(wp::Document &doc, const QString &name, const QString &value)
{
    doc.setVariable(name, value);
    // Marks the document as changed even when the new value equals the old one.
    doc.setModified(true);
}

QString HGPictureFile(const QString &hgValue, const QString &pictureFolder)
{
    // Documents come from other machines: only a bare name inside our own folder.
    QString name = hgValue.section(QLatin1Char(';'), 0, 0).trimmed();
    // Backslashes are unified first so that the cut at the last slash also works on Windows paths:
    // "C:\Bilder\wappen.png;0;0" leaves "wappen.png".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    // A value ending in a slash leaves an empty name. Together with "." and ".." it must be
    // refused, since filePath would then name the folder itself or its parent instead of a
    // picture.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        pictureFolder.isEmpty())
        return QString();
    return QDir(pictureFolder).filePath(name);
}

bool FieldExists(const wp::Document &doc, const QString &fieldName)
{
    return wp::fieldExists(doc, fieldName);
}

bool FieldRename(wp::Document &doc, const QString &oldName, const QString &newName)
{
    if (oldName.isEmpty() || newName.isEmpty())
        return false;
    // The outcome of the renaming is not passed on, so true only means that both names were
    // usable, not that a field was found.
    wp::renameField(doc, oldName, newName);
    return true;
}

QString NormalizeFieldText(const QString &text)
{
    QString t = text;
    // CR LF has to go before the single CR, otherwise "a\r\nb" would become two line breaks. Only
    // one final LF is dropped: "a\n\n" keeps one.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\t'), QLatin1String("    "));
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    return t;
}

bool FieldSetText(wp::Document &doc, const QString &fieldName, const QString &text)
{
    return wp::setFieldText(doc, fieldName, NormalizeFieldText(text)) > 0;
}

namespace {

bool loadDocumentFile(wp::Document &doc, const QString &fileName)
{
    const QFileInfo info(fileName);
    // isFile turns away folders and missing files, and the size is checked before anything is read
    // into memory. A file of exactly the maximum size is still accepted.
    if (!info.isFile() || info.size() > MaxDocumentFileSize)
        return false;
    return wp::loadFile(doc, fileName, wp::Format::Auto);
}

} // namespace

int FileFieldNames(const QString &fileName, QStringList &names)
{
    // Cleared before loading, so a failed load leaves an empty list and no names from an earlier
    // call.
    names.clear();
    wp::Document doc;
    if (!loadDocumentFile(doc, fileName))
        return 0;
    names = wp::fieldNames(doc);
    return int(names.size());
}

QString FileToWPTString(const QString &fileName)
{
    wp::Document doc;
    if (!loadDocumentFile(doc, fileName))
        return QString();
    // The document is written anew, so the result is in the native format whatever format the file
    // had.
    return QString::fromUtf8(wp::writeNative(doc));
}

bool LoadResourceDocument(wp::Document &doc, const QString &resourceName)
{
    if (resourceName.isEmpty())
        return false;
    // From here on the old content is gone, even if the resource turns out to be missing; only an
    // empty name leaves the document as it was.
    doc.clear();
    QFile file(QStringLiteral(":/DBDATA/") + resourceName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const bool ok = wp::load(doc, file.readAll(), wp::Format::Auto);
    // Loading is not an edit, so the document starts out unmodified.
    doc.setModified(false);
    return ok && !doc.isEmpty();
}

bool BookmarkSetText(wp::Document &doc, const QString &name, const QString &text, bool formatted)
{
    if (!formatted)
        return wp::setBookmarkText(doc, name, text) > 0;
    // The text is parsed into a separate document, so text that cannot be loaded leaves the target
    // untouched.
    wp::Document content;
    if (!wp::load(content, text.toUtf8(), wp::Format::Auto))
        return false;
    return wp::setBookmarkContent(doc, name, content) > 0;
}

QString BookmarkGetText(const wp::Document &doc, const QString &name, bool formatted)
{
    const QList<wp::Range> list = wp::bookmarks(doc);
    // Walks the list backwards, so the first match is the last bookmark of that name.
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        if (it->name != name)
            continue;
        if (!formatted)
            return it->plainText();
        // The content is copied into a document of its own, because writeNative writes a whole
        // document.
        return QString::fromUtf8(wp::writeNative(*wp::copySelection(doc, it->contentCursor())));
    }
    return QString();
}

bool AnkreuzfeldChecked(const wp::TextObject &object)
{
    return isTicked(object.parameter);
}

void AnkreuzfeldSetChecked(const wp::ObjectRef &ref, bool checked)
{
    // Writes only "true" or "false", so a box that held "yes" holds "true" after being ticked.
    wp::setObjectParameter(ref, checked ? QStringLiteral("true") : QStringLiteral("false"));
}

QString PaintCheckBox(const wp::TextObject &object)
{
    return isTicked(object.parameter) ? QStringLiteral("\u2612") : QStringLiteral("\u2610");
}

QString PaintAnkreuzfeld(const wp::TextObject &object)
{
    const bool on = object.parameter == QLatin1String("true");
    QString text;
    // "_ZLSAKFR" contains "_ZLSAKF", so the longer mark must be tested first; otherwise the round
    // symbols would never be chosen.
    if (object.source.contains(QLatin1String("_ZLSAKFR")))
        text = on ? QStringLiteral("\u25C9") : QStringLiteral("\u25CB");
    else if (object.source.contains(QLatin1String("_ZLSAKF")))
        text = on ? QStringLiteral("\u2612") : QStringLiteral("\u2610");
    else {
        // Without a known mark the source itself holds both texts, split at the first "#":
        // "Ja#Nein" shows "Ja" when ticked and "Nein" when not. Without "#" the whole source is
        // the ticked text and the unticked one is empty.
        const qsizetype hash = object.source.indexOf(QLatin1Char('#'));
        const QString onText = hash < 0 ? object.source : object.source.left(hash);
        const QString offText = hash < 0 ? QString() : object.source.mid(hash + 1);
        text = (isTicked(object.parameter) ? onText : offText).trimmed();
    }
    // The result is never empty: a source of "#Nein" shows a single blank when ticked.
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

bool TabellenAnkreuzfelderSetzen(wp::Document &doc, bool checked)
{
    for (QTextTable *t : wp::tables(doc)) {
        for (const wp::ObjectRef &o : boxesOf(t))
            AnkreuzfeldSetChecked(o, checked);
    }
    return true;
}

QString AnkreuzfelderToText(const wp::Document &doc, const QString &tableName)
{
    const QList<QTextTable *> found = wp::tablesNamed(doc, tableName);
    if (found.isEmpty())
        return QString();
    QStringList states;
    // Three boxes that are ticked, unticked and ticked give "X,0,X". A table without boxes gives
    // an empty text, just like a missing table.
    for (const wp::ObjectRef &o : boxesOf(found.first()))
        states.append(o.object.parameter == QLatin1String("true") ? QStringLiteral("X")
                                                                  : QStringLiteral("0"));
    return states.join(QLatin1Char(','));
}

bool AnkreuzfelderFromText(wp::Document &doc, const QString &tableName, const QString &commaText)
{
    const QList<QTextTable *> found = wp::tablesNamed(doc, tableName);
    if (found.isEmpty())
        return false;
    const QStringList entries = commaText.split(QLatin1Char(','));
    const QList<wp::ObjectRef> boxes = boxesOf(found.first());
    // Stops at the shorter list: "X,0" on three boxes ticks the first, unticks the second and
    // leaves the third alone. An entry other than "X", even a small "x", unticks its box.
    for (int i = 0; i < boxes.size() && i < entries.size(); ++i)
        AnkreuzfeldSetChecked(boxes.at(i), entries.at(i).trimmed() == QLatin1String("X"));
    return true;
}

int TabellenNummerieren(wp::Document &doc, const QString &oldName, const QString &prefix)
{
    int n = 0;
    // The list of tables is fetched once before the first renaming, so new names do not disturb
    // the loop. Three matches with the prefix "T" become "T0", "T1" and "T2", and the result is 3.
    for (QTextTable *t : wp::tablesNamed(doc, oldName))
        wp::setTableName(t, prefix + QString::number(n++));
    return n;
}

int TabellenNamen(const wp::Document &doc, QStringList &names, const QString &prefix)
{
    names.clear();
    // Each name starts with the empty text, so an empty prefix would otherwise return the names of
    // all tables.
    if (prefix.isEmpty())
        return 0;
    for (QTextTable *t : wp::tables(doc)) {
        const QString name = wp::tableName(t);
        if (name.startsWith(prefix))
            names.append(name);
    }
    return int(names.size());
}

namespace {

QTextTable *tableAt(const QTextCursor &cursor, QWidget *owner, const QString &message)
{
    // A null cursor has no table to ask for and ends in the same message as a cursor outside a
    // table. Callers only have to test the result for null, as the user has been told by then.
    QTextTable *table = cursor.isNull() ? nullptr : cursor.currentTable();
    if (!table)
        ShowMessageDialog(owner, QStringLiteral("Keine Tabelle ausgewählt"), message, QStringLiteral("I"));
    return table;
}

} // namespace

bool TabellenzeileKopieren(QWidget *owner, const QTextCursor &cursor)
{
    QTextTable *table =
        tableAt(cursor, owner,
                QStringLiteral("Bitte setzen Sie zunächst den Cursor in die Tabellenzeile, die Sie "
                               "kopieren möchten."));
    if (!table)
        return false;
    wp::copyTableRow(table, table->cellAt(cursor).row());
    return true;
}

bool TabelleTrennen(QWidget *owner, const QTextCursor &cursor)
{
    QTextTable *table =
        tableAt(cursor, owner,
                QStringLiteral("Bitte setzen Sie zunächst den Cursor in die Tabellenzeile, an der Sie "
                               "die Tabelle trennen möchten."));
    if (!table)
        return false;
    // False without a message is possible here: the table was found, but wp::splitTable did not
    // split it.
    return wp::splitTable(table, table->cellAt(cursor).row());
}

bool StyleRename(wp::Document &doc, const QString &oldName, const QString &newName)
{
    return doc.renameStyle(oldName, newName);
}

bool StyleSetFont(wp::Document &doc, const QString &styleName, const QFont &font)
{
    return doc.setStyleFont(styleName, font);
}

int CmToTwips(double cm)
{
    // Rounds to whole twips, so a round trip is not exact: 2.5 cm is 1417.32, stored as 1417,
    // which TwipsToCm turns into about 2.4994.
    return qRound(cm * TwipsPerCm);
}

double TwipsToCm(int twips)
{
    return twips / TwipsPerCm;
}

bool AutoFieldText(const wp::Document &doc, const wp::TextObject &object, const TAutoFieldContext &context,
                   QString &displayText, QColor *background)
{
    const QString &n = object.name;
    // The clock is read once, so date and time in one call come from the same moment.
    const QDateTime now = os::Clock::now();
    const QDate today = now.date();
    // A seeded generator is built afresh for each call and gives its first number, so objects with
    // the same name and seed show the same number. The bound itself is excluded: "RANDOM10" gives
    // 0 to 9.
    auto random = [&](int bound) {
        if (context.RandomSeed != 0)
            return int(QRandomGenerator(context.RandomSeed).bounded(bound));
        return int(QRandomGenerator::global()->bounded(bound));
    };
    // Names are compared exactly, and without a match displayText keeps what the caller put there.
    // FormatDateText takes "m" for the month and "nn" for the minutes, unlike the "MM" of
    // QDate::toString, so patterns cannot be swapped between the two. For "NEXTPAGE", page 2 of 5
    // gives "3", while an unknown page (0) gives an empty text.
    if (n == QLatin1String("DATUM"))
        displayText = FormatDateText(now, QStringLiteral("d.m.yyyy"));
    else if (n == QLatin1String("DATUM_LANG"))
        displayText = FormatDateText(now, QStringLiteral("d. mmmm yyyy"));
    else if (n == QLatin1String("WOCHENTAG"))
        displayText = FormatDateText(now, QStringLiteral("dddd"));
    else if (n == QLatin1String("ZEIT"))
        displayText = FormatDateText(now, QStringLiteral("hh:nn"));
    else if (n == QLatin1String("JAHR"))
        displayText = FormatDateText(now, QStringLiteral("yyyy"));
    else if (n == QLatin1String("MONAT"))
        displayText = FormatDateText(now, QStringLiteral("mmmm"));
    else if (n == QLatin1String("DATEINAME"))
        displayText = QFileInfo(doc.fileName()).fileName();
    else if (n == QLatin1String("NEXTPAGE"))
        // On the last page there is no next page to name.
        displayText = context.Page > 0 && context.Page < context.PageCount ? QString::number(context.Page + 1)
                                                                           : QString();
    else if (n == QLatin1String("SEITENZAHL"))
        displayText = QString::number(context.PageCount);
    else if (n == QLatin1String("WORTZAHL"))
        displayText = QString::number(wordCount(doc));
    else if (n == QLatin1String("SCHULJAHR"))
        displayText = SchuljahrFromDate(today, QStringLiteral("/"));
    else if (n == QLatin1String("HALBJAHR"))
        displayText = QString::number(HalbjahrFromDate(today));
    else if (n == QLatin1String("HALBJAHR12"))
        displayText = HalbjahrFromDate(today) == 1 ? QStringLiteral("1.") : QStringLiteral("1. und 2.");
    else if (n == QLatin1String("RANDOM10"))
        displayText = QString::number(random(10));
    else if (n == QLatin1String("RANDOM100"))
        displayText = QString::number(random(100));
    else if (n == QLatin1String("FORMCHECKBOX") || n == QLatin1String("CHECKBOX"))
        displayText = PaintCheckBox(object);
    else if (n == Ankreuzfeld)
        displayText = PaintAnkreuzfeld(object);
    else if (n == QLatin1String("TEXTBLOCKAUSWAHLFELD")) {
        // The only branch that sets a colour; callers that pass no background pointer still get
        // the text.
        displayText = QStringLiteral("[TEXTBLOCK auswählen]");
        if (background)
            *background = QColor(Qt::yellow);
    }
    return true;
}
