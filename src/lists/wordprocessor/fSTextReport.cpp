/*
 * Shows a form filled with one pupil's data, steps through the selected pupils, and prints the
 * form or writes it as PDF for one or all of them. LoadTemplate puts a form into the editor and
 * narrows the pupil list to those it suits; pupilChanged then reads the current row and merges it
 * into the fields, so a load has to be followed by a merge. Field names have the shape name@scope,
 * and STextMergeFieldText picks the source by scope. The print dialog's serial runs start from
 * writtenLetter, a restored copy, and merge each pupil through the same STextMergeFields.
 */
#include "lists/wordprocessor/fSTextReport.h"

#include "core/Progini.h"
#include "core/ZLDatum.h"
#include "core/ZLDialogParts.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "core/fZLRTFMessageWPT.h"
#include "lists/wordprocessor/WPMerge.h"
#include "lists/wordprocessor/WPPagePaint.h"
#include "lists/wordprocessor/fWPDBTextPrint.h"
#include "platform/db/Connection.h"
#include "platform/os/Clock.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Output.h"
#include "platform/wp/Pages.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "records/ZLZeugnis.h"
#include "reportcards/fVorlagenAuswahl.h"
#include "reportcards/fZLWPFormularEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSplitter>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A column that is missing and one that is NULL both come back as an empty string, so callers can
// build texts without checking the record first.
QString col(const QSqlRecord &row, const char *name)
{
    const int i = row.indexOf(QLatin1String(name));
    return i < 0 ? QString() : row.value(i).toString();
}

// A date column as the engines deliver it: a date, or an ISO text (SQLite).
QDate dateValue(const QVariant &v)
{
    if (v.isNull())
        return QDate();
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return v.toDate();
    // The pattern has to match the whole text, because ordinary text columns come through here
    // too. "2012-03-04 08:30:00" gives 4 March 2012, "2012-03-04 Umzug" gives no date, and
    // "2012-02-30" matches but still ends as an invalid date.
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([T ]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?)?$"));
    const QString text = v.toString();
    return iso.match(text).hasMatch() ? QDate::fromString(text.left(10), Qt::ISODate) : QDate();
}

QString dateText(const QDate &d)
{
    // Dates up to 31.12.1899 count as not entered and print as nothing; 01.01.1900 is the first
    // one shown.
    return d.isValid() && d > QDate(1899, 12, 31) ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString dateCol(const QSqlRecord &row, const char *name)
{
    const int i = row.indexOf(QLatin1String(name));
    return i < 0 ? QString() : dateText(dateValue(row.value(i)));
}

// Address lines need the inflected "Herrn"; other forms of address stay as they are.
QString addressWord(const QString &anrede)
{
    return anrede == QLatin1String("Herr") ? QStringLiteral("Herrn") : anrede;
}

const QString kCrLf = QStringLiteral("\r\n");

// What a letter prints where the school has not entered a value yet: a line to fill
// in by hand, never a gap in the middle of its sentence.
const QString kLinie = QStringLiteral("__________");

QString oderLinie(const QString &text)
{
    // Text of blanks only counts as missing; any other text is returned untrimmed.
    return text.trimmed().isEmpty() ? kLinie : text;
}

// Two kinds of "nothing" must stay apart here: an empty string is a known field without a value,
// which the caller turns into a line to fill in, while nullopt is an unknown name or a missing
// school record and leaves the field's text alone.
std::optional<QString> laufbahnempfehlung(const QString &name, const QSqlRecord &row)
{
    const TZLSchule *s = gSchule;
    if (name == QLatin1String("Schuljahr"))
        return col(row, "SchulempfehlungSJ");
    if (name == QLatin1String("HJ_SF"))
        return STextSchulformName(col(row, "SchulempfehlungTR"));
    if (name == QLatin1String("EW_SF"))
        return STextSchulformName(col(row, "SchulempfehlungEW"));
    if (name == QLatin1String("EM_SF"))
        return STextSchulformName(col(row, "Schulempfehlung"));
    if (name == QLatin1String("AM_SF"))
        return STextSchulformName(col(row, "SchulempfehlungAM"));
    if (name == QLatin1String("HJ_KDatum"))
        return dateCol(row, "SchulempfehlungTRDatum");
    if (name == QLatin1String("EG_Datum"))
        return dateCol(row, "SchulempfehlungEGDatum");
    if (name == QLatin1String("EG_Zeit")) {
        const QString t = col(row, "SchulempfehlungEGZeit");
        // A time delivered as "14:30:00" is cut to "14:30" before parsing. If the text has another
        // shape, the value's own conversion to a time is tried next.
        QTime time = QTime::fromString(t.left(5), QStringLiteral("hh:mm"));
        if (!time.isValid())
            time = row.value(QStringLiteral("SchulempfehlungEGZeit")).toTime();
        const QString text = time.isValid() ? time.toString(QStringLiteral("hh:mm")) : QString();
        // Midnight stands for no time entered and becomes empty, so the letter shows a line
        // instead.
        return text == QLatin1String("00:00") ? QString() : text;
    }
    // The third spelling is the second one with its UTF-8 bytes read as Latin-1, so forms whose
    // field name was stored that way still get their text.
    if (name == QLatin1String("Begruendung") || name == QStringLiteral("Begründung") ||
        name == QStringLiteral("BegrÃ¼ndung"))
        return col(row, "SchulempfehlungBericht");
    if (name == QLatin1String("Standardschule"))
        return RecommendedSchoolName(col(row, "Schulempfehlung"));
    // The missing date is replaced inside the sentence, because the caller's own check only
    // catches a result that is empty as a whole.
    if (name == QLatin1String("EM_T1"))
        return QStringLiteral("Auf der Grundlage des Leistungsstandes, der Lernentwicklung während der Grundschulzeit "
                              "sowie des Sozial- und Arbeitsverhaltens und der Beratungsgespräche mit den "
                              "Erziehungsberechtigten hat die Klassenkonferenz der Klasse ") +
               col(row, "Klasse") + QStringLiteral(" am ") + oderLinie(dateCol(row, "SchulempfehlungDatum")) +
               QStringLiteral(" folgende Schullaufbahnempfehlung beschlossen:");
    if (name == QLatin1String("EM_T2"))
        return RecommendationSentence(col(row, "Schulempfehlung"));
    if (name == QLatin1String("EM_T3"))
        return QStringLiteral("Schullaufbahnempfehlung für ") + col(row, "Vorname") + QStringLiteral("  ") +
               col(row, "Name") + QStringLiteral(" vom ") + oderLinie(dateCol(row, "SchulempfehlungDatum"));
    // The fields above need only the pupil's row and work without a school record; those below
    // read it, so new row-only fields belong above this check.
    if (!s)
        return std::nullopt;
    if (name == QLatin1String("HJ_ADatum"))
        return s->SLEDatumHJAusgabe;
    if (name == QLatin1String("HJ_RDatum"))
        return s->SLEDatumHJRueckgabe;
    if (name == QLatin1String("EM_KDatum"))
        return s->SLEDatumEMKonferenz;
    // The school record keeps one return date for the recommendation and the registration.
    if (name == QLatin1String("EM_RDatum") || name == QLatin1String("AS_RDatum"))
        return s->SLEDatumASRueckgabe;
    if (name == QLatin1String("AS_ADatum"))
        return s->SLEDatumASAusgabe;
    if (name == QLatin1String("AS_AMDatum"))
        return s->SLEDatumASAnmeldung;
    if (name == QLatin1String("EM_AOrtDatum"))
        return OrtDatumZeile(s->ort, s->SLEDatumEMAusgabe);
    return std::nullopt;
}

// Sets the same page hook and object texts as the editor gets in the window's constructor. Keep
// both in step, or paper and PDF will differ from the screen. The serial runs receive this
// function to build their renderers.
std::unique_ptr<wp::PageRenderer> formRenderer(const wp::Document &doc)
{
    auto pages = std::make_unique<wp::PageRenderer>(doc);
    pages->setPageHook(WPPagePainter());
    pages->setObjectText(STextObjectText());
    return pages;
}

} // namespace

// ------------------------------------------------------------------ merge

QString STextSchulformName(const QString &code)
{
    return RecommendedSchoolForm(code);
}

// Always three lines: an empty street leaves an empty line here, unlike in STextPostanschriftEB.
QString STextPostanschrift(const QSqlRecord &row)
{
    return col(row, "Vorname") + QLatin1Char(' ') + col(row, "Name") + kCrLf + col(row, "Strasse") + kCrLf +
           col(row, "PLZ") + QLatin1Char(' ') + col(row, "Ort");
}

// The second guardian comes first. "Schulz" and "Meier" give "Schulz und Meier", and two equal
// surnames are written once. With neither entered, both are equal and empty, and the pupil's
// surname is used.
QString STextNameEB(const QSqlRecord &row)
{
    const QString eb2 = col(row, "EB2Name"), eb1 = col(row, "EB1Name");
    const QString names = eb2 == eb1 ? eb2 : JoinNonEmpty(eb2, eb1, QStringLiteral(" und "));
    return names.isEmpty() ? col(row, "Name") : names;
}

// Only the surnames decide who is greeted; a form of address without a name is ignored. Equal
// surnames are not merged here, so both persons get their own line.
QString STextAnredeEB(const QSqlRecord &row, const QString &separator)
{
    const QString eb2 = col(row, "EB2Name"), eb1 = col(row, "EB1Name");
    QString text;
    if (!eb2.isEmpty())
        text = QStringLiteral("Sehr ") + AnredeGeehrt(col(row, "EB2Anrede")) + QLatin1Char(' ') + eb2;
    if (!eb1.isEmpty()) {
        // The first greeting opens with a capital "Sehr", the second continues after the separator
        // in lower case. With "," as separator the first line ends in a comma; the last line never
        // gets the separator, so the form has to supply its own.
        if (text.isEmpty())
            text = QStringLiteral("Sehr ") + AnredeGeehrt(col(row, "EB1Anrede")) + QLatin1Char(' ') + eb1;
        else
            text += separator + kCrLf + QStringLiteral("sehr ") + AnredeGeehrt(col(row, "EB1Anrede")) + QLatin1Char(' ') + eb1;
    }
    return text.isEmpty() ? QStringLiteral("Sehr geehrte Erziehungsberechtigte") : text;
}

QString STextPostanschriftEB(const QSqlRecord &row)
{
    const QString eb2 = col(row, "EB2Name"), eb1 = col(row, "EB1Name");
    QString names;
    // Three cases: no guardian gives a line to the guardians of the named pupil; different
    // surnames give two full names, such as "Eva Schulz und Jan Meier"; one shared surname is
    // written once after both first names, as in "Eva und Jan Meier".
    if (eb2.isEmpty() && eb1.isEmpty())
        names = QStringLiteral("An die Erziehungsberechtigten von") + kCrLf + col(row, "Vorname") + QLatin1Char(' ') +
                col(row, "Name");
    else if (eb2 != eb1)
        names = JoinNonEmpty(JoinNonEmpty(col(row, "EB2Vorname"), eb2, QStringLiteral(" ")),
                     JoinNonEmpty(col(row, "EB1Vorname"), eb1, QStringLiteral(" ")), QStringLiteral(" und "));
    else
        names = JoinNonEmpty(JoinNonEmpty(col(row, "EB2Vorname"), col(row, "EB1Vorname"), QStringLiteral(" und ")), eb2,
                     QStringLiteral(" "));
    // The forms of address make up a line above the names.
    QString text = JoinNonEmpty(JoinNonEmpty(addressWord(col(row, "EB2Anrede")), addressWord(col(row, "EB1Anrede")),
                             QStringLiteral(" und ")),
                        names, kCrLf);
    text = JoinNonEmpty(text, col(row, "Strasse"), kCrLf);
    // The postcode opens a new line and the town follows it after a blank, so these two joins use
    // different separators.
    text = JoinNonEmpty(text, col(row, "PLZ"), kCrLf);
    return JoinNonEmpty(text, col(row, "Ort"), QStringLiteral(" "));
}

// Returns the new text of one field, or nullopt to leave the field as it stands. An empty string
// is a real result and clears the field.
std::optional<QString> STextMergeFieldText(const QString &fieldName, const QString &currentText, const QSqlRecord &row)
{
    if (fieldName == QLatin1String("FELD"))
        return std::nullopt;
    // "EM_SF@Laufbahnempfehlung" is split into the name "EM_SF" and the scope
    // "laufbahnempfehlung". The scope ignores case; the names compared below do not.
    const int at = fieldName.indexOf(QLatin1Char('@'));
    const QString name = at < 0 ? fieldName : fieldName.left(at);
    const QString scope = at < 0 ? QString() : fieldName.mid(at + 1).toLower();
    const QString lf = QStringLiteral("\n");
    if (scope == QLatin1String("schueler")) {
        if (name == QLatin1String("Postanschrift"))
            return STextPostanschrift(row);
        if (name == QLatin1String("PostanschriftEB"))
            return STextPostanschriftEB(row);
        if (name == QLatin1String("AnredeEB"))
            return STextAnredeEB(row, QStringLiteral(","));
        if (name == QLatin1String("NameEB"))
            return STextNameEB(row);
        // The composed fields above are tested first, so they win over a column of the same name.
        // Every other name is looked up as a column of the pupil's row.
        const int i = row.indexOf(name);
        if (i < 0)
            return std::nullopt;
        const QVariant v = row.value(i);
        const QDate d = dateValue(v);
        // A date column goes through dateText even when it holds no valid date, so an unset one
        // prints as nothing. The first test catches engines that deliver text: "2012-03-04"
        // becomes "04.03.2012".
        if (d.isValid() || v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
            return dateText(d);
        return v.toString();
    }
    if (scope == QLatin1String("zeugnis"))
        return gZeugnis ? std::optional<QString>(gZeugnis->GetFieldText(name, currentText, lf)) : std::nullopt;
    if (scope == QLatin1String("laufbahnempfehlung")) {
        const std::optional<QString> text = laufbahnempfehlung(name, row);
        // Only known fields get the line; an unknown name must stay nullopt, or its text in the
        // form would be overwritten.
        return text ? std::optional<QString>(oderLinie(*text)) : std::nullopt;
    }
    if (scope == QLatin1String("schule"))
        return gSchule ? std::optional<QString>(gSchule->GetFieldText(name, currentText, lf)) : std::nullopt;
    // Reached with no scope or one not handled above; a name such as "Datum@Schule" has already
    // been answered by the school record.
    if (name == QLatin1String("Datum"))
        return os::Clock::today().toString(QStringLiteral("dd.MM.yyyy"));
    return std::nullopt;
}

namespace {

// While a form is merged for a row, the pupil record is that row's pupil, so the
// card's fields that read the pupil (the leaving date) answer for him and not for
// the pupil the main window shows; the main window's pupil is back afterwards.
class RowPupil {
public:
    explicit RowPupil(const QSqlRecord &row)
    {
        // With no pupil record, an empty row or the pupil already loaded there is nothing to swap.
        // FSaved then stays empty and the destructor leaves the record alone.
        if (!gSchueler || row.isEmpty() || row.value(QStringLiteral("ID")).toInt() == gSchueler->ID)
            return;
        // The copy has to be taken before the load, which replaces the values of the shared
        // record.
        FSaved = *gSchueler;
        LoadSchuelerFromDataSet(row);
    }
    ~RowPupil()
    {
        if (FSaved && gSchueler)
            *gSchueler = *FSaved;
    }
    // A copy would write the saved pupil back a second time, at the end of its own life.
    RowPupil(const RowPupil &) = delete;
    RowPupil &operator=(const RowPupil &) = delete;

private:
    std::optional<TZLSchueler> FSaved;
};

} // namespace

// Merges one pupil's row into all fields of a document. Both the preview and the serial runs come
// through here, so a change to the rules takes effect on screen, on paper and in PDF alike.
int STextMergeFields(wp::Document &doc, const QSqlRecord &row)
{
    // Must live until wp::merge has returned, since the fields are evaluated inside that call. Its
    // destructor puts the main window's pupil back, also when an exception leaves the function.
    const RowPupil pupil(row);
    return wp::merge(doc, [&row](const wp::Range &field) -> std::optional<QString> {
        const QString current = field.plainText();
        std::optional<QString> text;
        try {
            text = STextMergeFieldText(field.name, current, row);
        } catch (...) {
            // A field whose evaluation throws keeps its text, and the merge goes on with the next
            // one.
            return std::nullopt;
        }
        // Unchanged text is reported as nothing to do, so the field is not written again.
        if (!text || *text == current)
            return std::nullopt;
        // The address functions break lines with CR LF; the document gets plain line feeds.
        text->replace(QLatin1String("\r\n"), QLatin1String("\n"));
        return text;
    });
}

// Answers the object names listed here and hands all others to the function from WPObjectText.
// That one is fetched once and captured by value, so it stays usable for as long as the returned
// function lives.
wp::ObjectTextFunction STextObjectText()
{
    const wp::ObjectTextFunction automatic = WPObjectText();
    return [automatic](const wp::Document &doc, const wp::TextObject &object,
                       const wp::PageContext &page) -> std::optional<wp::ObjectDisplay> {
        const QString &n = object.name;
        // Read at each call, so a window left open past midnight shows the new date. The two
        // random objects are likewise drawn afresh at each call (0 to 9 and 0 to 99), so
        // repainting or printing can show another number.
        const QDate today = os::Clock::today();
        QString text;
        if (n == QLatin1String("FILENAME"))
            text = QFileInfo(doc.fileName()).fileName();
        else if (n == QLatin1String("WORDCOUNT"))
            text = QString::number(doc.body()->toPlainText().split(QRegularExpression(QStringLiteral("\\s+")),
                                                                   Qt::SkipEmptyParts).size());
        else if (n == QLatin1String("SCHULJAHR"))
            text = SchuljahrFromDate(today, QStringLiteral("/"));
        else if (n == QLatin1String("HALBJAHR"))
            text = QString::number(HalbjahrFromDate(today));
        else if (n == QLatin1String("HALBJAHR12"))
            text = HalbjahrFromDate(today) == 1 ? QStringLiteral("1.") : QStringLiteral("1. und 2.");
        else if (n == QLatin1String("DATELONG"))
            text = QString::number(today.day()) + QStringLiteral(". ") + GermanMonthName(today.month()) +
                   QLatin1Char(' ') + QString::number(today.year());
        else if (n == QLatin1String("JAHR"))
            text = QString::number(today.year());
        else if (n == QLatin1String("MONAT"))
            text = GermanMonthName(today.month());
        else if (n == QLatin1String("WOCHENTAG"))
            text = GermanDayName(today);
        else if (n == QLatin1String("RANDOM10"))
            text = QString::number(QRandomGenerator::global()->bounded(10));
        else if (n == QLatin1String("RANDOM100"))
            text = QString::number(QRandomGenerator::global()->bounded(100));
        else
            return automatic(doc, object, page);
        return wp::ObjectDisplay{text, {}};
    };
}

// ------------------------------------------------------------------ window

TfrmSTextReport::Services &TfrmSTextReport::services()
{
    // One set of callbacks for the whole program, created empty on first use. Einstellungen has to
    // be filled before a window is built, because the constructor enables its button from it;
    // PupilTable is needed by the time prepare runs.
    static Services s;
    return s;
}

QString TfrmSTextReport::FormFolder()
{
    // Ends with the path delimiter, so callers append an entry of the form list directly.
    return IncludePathDelimiter(
        JoinPath(gProg ? gProg->TemplateDir() : QString(), QStringLiteral("Schullaufbahnempfehlung")));
}

TfrmSTextReport::TfrmSTextReport(db::Connection &connection, QWidget *owner) : QDialog(owner), FConnection(connection)
{
    setObjectName(QStringLiteral("frmSTextReport"));
    setWindowTitle(QStringLiteral(" ZLS Text"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    wpt1 = new wp::Editor(this);
    wpt1->setObjectName(QStringLiteral("wpt1"));
    // Page hook and object texts must match those in formRenderer, which draws the same document
    // for PDF and serial printing.
    wpt1->setPageHook(WPPagePainter());
    wpt1->setObjectText(STextObjectText());
    wpt1->setZoomMode(wp::Editor::ZoomMode::PageWidth);

    auto *pnTop = new QWidget(this);
    pnTop->setObjectName(QStringLiteral("pnTop"));
    auto tool = [pnTop](const char *name, const QString &icon, const QString &hint) {
        auto *b = new QToolButton(pnTop);
        b->setObjectName(QLatin1String(name));
        b->setIcon(QIcon::fromTheme(icon));
        b->setToolTip(hint);
        b->setAutoRaise(true);
        return b;
    };
    btPrior = tool("btPrior", QStringLiteral("go-previous"), QStringLiteral("vorheriger Schüler"));
    btNext = tool("btNext", QStringLiteral("go-next"), QStringLiteral("nächster Schüler"));
    lbName = new QLabel(pnTop);
    lbName->setObjectName(QStringLiteral("lbName"));
    lbName->setTextFormat(Qt::PlainText);
    QFont f = lbName->font();
    f.setBold(true);
    lbName->setFont(f);
    btClose = new QPushButton(QIcon::fromTheme(QStringLiteral("window-close")), QStringLiteral(" Schließen"), pnTop);
    btClose->setObjectName(QStringLiteral("btClose"));
    btShowFelder = tool("btShowFelder", QStringLiteral("code-context"), QStringLiteral("Datenfelder anzeigen"));
    btShowFelder->setCheckable(true);
    btZoom100 = tool("btZoom100", QStringLiteral("zoom-original"), QStringLiteral("Zoom 100%"));
    btZoomWidth = tool("btZoomWidth", QStringLiteral("zoom-fit-width"), QStringLiteral("Zoom Seitenbreite"));
    btZoomPage = tool("btZoomPage", QStringLiteral("zoom-fit-best"), QStringLiteral("Zoom ganze Seite"));
    pgBar = ZLHiddenProgress(nullptr, QStringLiteral("pgBar"), pnTop);
    auto *top = new QHBoxLayout(pnTop);
    top->setContentsMargins(6, 4, 6, 4);
    for (QWidget *w : std::initializer_list<QWidget *>{btPrior, btNext, lbName})
        top->addWidget(w);
    top->addWidget(pgBar);
    top->addStretch(1);
    for (QWidget *w : std::initializer_list<QWidget *>{btShowFelder, btZoom100, btZoomWidth, btZoomPage, btClose})
        top->addWidget(w);

    auto *pnDaten = new QWidget(this);
    pnDaten->setObjectName(QStringLiteral("pnDaten"));
    pnDaten->setMinimumWidth(225);
    auto *side = new QVBoxLayout(pnDaten);
    side->addWidget(new QLabel(QStringLiteral("Formularauswahl"), pnDaten));
    cbFormularauswahl = new QComboBox(pnDaten);
    cbFormularauswahl->setObjectName(QStringLiteral("cbFormularauswahl"));
    cbFormularauswahl->setMaxVisibleItems(20);
    side->addWidget(cbFormularauswahl);
    auto sideButton = [pnDaten, side](const char *name, const QString &icon, const QString &text) {
        auto *b = new QPushButton(QIcon::fromTheme(icon), text, pnDaten);
        b->setObjectName(QLatin1String(name));
        side->addWidget(b);
        return b;
    };
    btPrint2 = sideButton("btPrint2", QStringLiteral("document-print"), QStringLiteral("Drucken"));
    btPrint2->setToolTip(QStringLiteral("Formular drucken"));
    SpeedButton1 = sideButton("SpeedButton1", QStringLiteral("configure"), QStringLiteral(" Einstellungen"));
    btFormularEdit = sideButton("btFormularEdit", QStringLiteral("document-edit"), QStringLiteral(" Formulare bearbeiten"));
    btSelectVersetzungsbemerkung = sideButton("btSelectVersetzungsbemerkung", QStringLiteral("help-contents"),
                                              QStringLiteral(" Hilfe"));
    side->addStretch(1);
    SpeedButton1->setEnabled(bool(services().Einstellungen));

    auto *split = new QSplitter(this);
    split->addWidget(wpt1);
    split->addWidget(pnDaten);
    // Extra width goes to the editor; the side panel keeps its size.
    split->setStretchFactor(0, 1);
    wpStatus = new QStatusBar(this);
    wpStatus->setObjectName(QStringLiteral("wpStatus"));
    for (int i = 0; i < 4; ++i) {
        wpPanels[i] = new QLabel(wpStatus);
        wpStatus->addWidget(wpPanels[i], i == 3 ? 1 : 0);
    }
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(pnTop);
    lay->addWidget(split, 1);
    lay->addWidget(wpStatus);
    resize(1100, 780);

    connect(btPrior, &QToolButton::clicked, this, [this] { MovePupil(false); });
    connect(btNext, &QToolButton::clicked, this, [this] { MovePupil(true); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btShowFelder, &QToolButton::clicked, this, [this](bool on) {
        // Reads the marks, changes one and writes them back, so the other marks keep their
        // setting.
        wp::ViewMarks marks = wpt1->viewMarks();
        marks.fields = on;
        wpt1->setViewMarks(marks);
    });
    connect(btZoom100, &QToolButton::clicked, this, [this] { wpt1->setZoom(100); });
    connect(btZoomWidth, &QToolButton::clicked, this, [this] { wpt1->setZoomMode(wp::Editor::ZoomMode::PageWidth); });
    connect(btZoomPage, &QToolButton::clicked, this, [this] { wpt1->setZoomMode(wp::Editor::ZoomMode::WholePage); });
    connect(btPrint2, &QPushButton::clicked, this, &TfrmSTextReport::Print);
    connect(btSelectVersetzungsbemerkung, &QPushButton::clicked, this,
            [] { ShowRTFMessage(QStringLiteral("RFT_InfoSchulempfehlung"), QStringLiteral(" Hilfe")); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] {
        // The button's state only tells that a settings dialog exists; the administrator check is
        // made at each click.
        if (!gProg || !gProg->CheckPWAdmin() || !services().Einstellungen)
            return;
        services().Einstellungen(this);
        readFormularkopf();
        if (cbFormularauswahl->currentIndex() > 0) {
            // The page header is put in while a form loads, so a changed header shows only after
            // loading again. The load also discards the merged data, hence the merge that follows.
            LoadTemplate(FormFolder() + cbFormularauswahl->currentText());
            pupilChanged();
        }
    });
    connect(btFormularEdit, &QPushButton::clicked, this, [this] { EditForms(); });
    // activated fires for a choice by the user but not for setCurrentIndex, so FillFormList can
    // select an entry without loading it here.
    connect(cbFormularauswahl, &QComboBox::activated, this, [this](int index) {
        // Entry 0 is the prompt, not a form.
        if (index <= 0)
            return;
        LoadTemplate(FormFolder() + cbFormularauswahl->itemText(index));
        pupilChanged();
        // Separates the letter from the form's file. Without a file name, the page painter looks
        // for a background picture with an empty document folder, and the FILENAME object shows
        // nothing.
        wpt1->wpDocument().setFileName(QString());
        // The remembered choice is also what the print dialog builds its proposed PDF name from.
        UserSettings.Auswahlformular = cbFormularauswahl->itemText(index);
        SaveProgSettings();
    });
    readFormularkopf();
}

TfrmSTextReport::~TfrmSTextReport() = default;

void TfrmSTextReport::readFormularkopf()
{
    // Empty means that the form keeps its own first-page header. That is the result when the
    // option is off or no option store exists.
    FFormularkopf.clear();
    if (UserSettings.Formularkopf && gOptions)
        FFormularkopf = gOptions->ReadDBBLB(QStringLiteral("ZEUGNISKOPF-WPT"), QStringLiteral("Standardkopf"), QString());
}

// Runs the window modally and returns false however it was closed, so the result tells the caller
// nothing.
bool TfrmSTextReport::execute(const QString &aFormular, int Modus)
{
    prepare(aFormular, Modus);
    setWindowState(windowState() | Qt::WindowMaximized);
    ui::Presenter::instance().execDialog(this);
    return false;
}

// Sets the window up without showing it. The order matters: the pupil table comes first because
// LoadTemplate narrows it, and pupilChanged comes last because it merges the current pupil into
// the loaded form.
void TfrmSTextReport::prepare(const QString &aFormular, int Modus)
{
    if (services().PupilTable)
        FAlle = FTable = services().PupilTable();
    if (QFileInfo(aFormular).isFile()) {
        LoadTemplate(aFormular);
        wpt1->wpDocument().setFileName(QString());
    }
    // A Modus of 0 or below shows the buttons for stepping through pupils and the name; 1 and
    // above hide them.
    const bool navigation = Modus <= 0;
    btPrior->setVisible(navigation);
    btNext->setVisible(navigation);
    lbName->setVisible(navigation);
    FillFormList(QFileInfo(aFormular).fileName());
    pupilChanged();
}

void TfrmSTextReport::EditForms()
{
    // Missing rights, a folder without write access and a cancelled choice each end here or just
    // below, with the shown form untouched.
    if (!gProg || !gProg->CheckPWAdmin())
        return;
    const QString folder = FormFolder();
    if (!CheckWriteAccess(folder, true))
        return;
    TfrmWPTextFormularsammlung chooser(this);
    chooser.Directory = folder;
    chooser.FileExtension = QStringLiteral("wdv");
    chooser.cbFormularkopf->setVisible(false);
    if (!chooser.execute())
        return;
    const QString file = chooser.FileName;
    if (QFileInfo(file).isFile()) {
        TfrmZLWPFormularEdit editor(this);
        editor.execute(file, folder);
    }
    // The edited form (or another one the editor saved) is offered and shown anew.
    readFormularkopf();
    FillFormList(QFileInfo(file).fileName());
    // Index 0 means the chosen file is not in the folder's list; the editor then keeps what it
    // shows.
    if (cbFormularauswahl->currentIndex() > 0) {
        LoadTemplate(folder + cbFormularauswahl->currentText());
        UpdateDataFields();
    }
}

// Fills the list and selects the entry whose file name equals the given one, or the prompt if
// there is none. Loading stays with the caller.
void TfrmSTextReport::FillFormList(const QString &select)
{
    QStringList files;
    FindFilesRecursive(FormFolder(), QStringLiteral("*.wdv"), files, true);
    files.sort(Qt::CaseInsensitive);
    cbFormularauswahl->clear();
    cbFormularauswahl->addItem(QStringLiteral("<Formular auswählen>"));
    cbFormularauswahl->addItems(files);
    // Only file names are compared, without sub-folders. If two folders hold a form of the same
    // name, the later entry in the sorted list wins.
    int index = 0;
    for (int i = 1; i < cbFormularauswahl->count(); ++i)
        if (QFileInfo(cbFormularauswahl->itemText(i)).fileName() == select)
            index = i;
    cbFormularauswahl->setCurrentIndex(index);
}

// Replaces the editor's content with a form whose fields are not merged yet; the caller merges
// afterwards. An empty name changes only the window title.
void TfrmSTextReport::LoadTemplate(const QString &aFileName)
{
    if (aFileName.isEmpty()) {
        setWindowTitle(QStringLiteral("Kein Formular ausgewählt"));
        return;
    }
    wp::Document &doc = wpt1->wpDocument();
    doc.clear();
    // After a failed load the document is cleared again, so no partly read form remains.
    if (!wpt1->loadFile(aFileName))
        doc.clear();
    if (!FFormularkopf.isEmpty()) {
        wp::Document head;
        // A header that can't be read is skipped, and the form's own stays in place.
        if (wp::load(head, FFormularkopf.toUtf8()))
            doc.replacePart(wp::Part::FirstHeader, head);
    }
    setWindowTitle(QStringLiteral("Vorschau - [") + QFileInfo(aFileName).fileName() + QLatin1Char(']'));
    // Comes after the header has been replaced, so the page layout takes it into account.
    wpt1->refreshPages();
    QTextCursor c(wpt1->document());
    wpt1->setTextCursor(c);
    // Loading and inserting the header are no edits by the user.
    wpt1->setModified(false);
    wpt1->setZoomMode(wp::Editor::ZoomMode::PageWidth);
    // Needs the loaded form, since its field names decide which pupils are offered. The status
    // line follows because it shows the hint set there.
    offerPupils();
    updateStatus();
}

// Works on a copy, so the window goes on showing the merged pupil. The serial runs need the
// restored state as their start, because each pupil is merged into it anew; the caller owns the
// result.
std::unique_ptr<wp::Document> TfrmSTextReport::writtenLetter() const
{
    auto letter = WPCopy(wpt1->wpDocument());
    FWritten.restore(*letter);
    return letter;
}

// Leaves out pupils without any recommendation the form would print. The selection is built anew
// from FAlle for each form, so the narrowing of an earlier form does not carry over.
void TfrmSTextReport::offerPupils()
{
    // Taken before the table is reset, so the same pupil can be found again in the shortened list.
    const int current = FTable.currentId();
    FTable = FAlle;
    FHinweis.clear();
    // The pupil columns of the recommendations the form's fields print.
    static const QHash<QString, QString> spalten{
        {QStringLiteral("HJ_SF"), QStringLiteral("SchulempfehlungTR")},
        {QStringLiteral("EW_SF"), QStringLiteral("SchulempfehlungEW")},
        {QStringLiteral("AM_SF"), QStringLiteral("SchulempfehlungAM")},
        {QStringLiteral("EM_SF"), QStringLiteral("Schulempfehlung")},
        {QStringLiteral("EM_T2"), QStringLiteral("Schulempfehlung")},
        {QStringLiteral("Standardschule"), QStringLiteral("Schulempfehlung")}};
    QStringList genannt;
    // "EM_T2@Laufbahnempfehlung" leads to the column Schulempfehlung. "EM_SF" names the same
    // column, which is still listed only once. Fields of other scopes don't count, even with an
    // equal name.
    for (const QString &feld : wp::fieldNames(wpt1->wpDocument())) {
        const QString spalte = spalten.value(feld.section(QLatin1Char('@'), 0, 0));
        if (!spalte.isEmpty() && feld.section(QLatin1Char('@'), 1).toLower() == QLatin1String("laufbahnempfehlung") &&
            !genannt.contains(spalte))
            genannt << spalte;
    }
    // A form without such fields suits everybody, so the full list stays.
    if (genannt.isEmpty() || FAlle.ids.isEmpty())
        return;
    QSet<int> mit;
    // The column names come from the fixed table above, not from the form's text. The query reads
    // all pupils once, and the selection is applied below.
    for (db::Rows q = FConnection.query(QStringLiteral("SELECT ID, ") + genannt.join(QStringLiteral(", ")) +
                                        QStringLiteral(" FROM Schueler"));
         q.next();) {
        // Column 0 is the ID, so the recommendations start at 1. One filled column is enough, even
        // if the form prints several.
        for (int i = 1; i <= genannt.size(); ++i)
            if (!q.value(i).toString().trimmed().isEmpty()) {
                mit.insert(q.value(0).toInt());
                break;
            }
    }
    QList<int> ids;
    // Running over FAlle keeps the order of the main window's selection, which the set does not
    // have.
    for (int id : std::as_const(FAlle.ids))
        if (mit.contains(id))
            ids << id;
    if (ids.size() == FAlle.ids.size())
        return;
    if (ids.isEmpty()) {
        // The whole list stays, so the form can still be looked at and printed blank.
        FHinweis = QStringLiteral("Keiner der ausgewählten Schüler hat eine Schullaufbahnempfehlung");
        return;
    }
    // With 28 pupils selected and 25 kept, the hint reports 3 left out.
    FHinweis = QString::number(FAlle.ids.size() - ids.size()) +
               QStringLiteral(" Schüler ohne Schullaufbahnempfehlung ausgelassen");
    FTable.ids = ids;
    // indexOf gives -1 if the current pupil was left out; qMax turns that into the first row.
    FTable.row = qMax(0, int(ids.indexOf(current)));
}

QSqlRecord TfrmSTextReport::currentRow() const
{
    return pupilRow(FTable.currentId());
}

// Reads the row afresh from the database at each call. An unknown or negative ID gives an empty
// record, which the label, RowPupil and mergeForPupil test for.
QSqlRecord TfrmSTextReport::pupilRow(int id) const
{
    if (id < 0)
        return QSqlRecord();
    db::Rows q = FConnection.query(QStringLiteral("SELECT * FROM Schueler WHERE ID=:ID"), {{QStringLiteral("ID"), id}});
    return q.next() ? q.record() : QSqlRecord();
}

void TfrmSTextReport::UpdateDataFields()
{
    FFilling = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Runs on every way out, also when the merge throws, so the wait cursor and FFilling can't
    // stay set. The pages are laid out again here, after the texts have changed.
    const auto restore = qScopeGuard([this] {
        wpt1->refreshPages();
        wpt1->setTextCursor(QTextCursor(wpt1->document()));
        FFilling = false;
        QApplication::restoreOverrideCursor();
        updateStatus();
    });
    // Filling in fields is no edit by the user, so the flag is put back as it was before the
    // merge.
    const bool modified = wpt1->isModified();
    const QSqlRecord row = currentRow();
    // Goes through FWritten instead of calling STextMergeFields directly, because writtenLetter
    // later relies on that object to restore its copy.
    FWritten.merge(wpt1->wpDocument(), [&row](wp::Document &doc) { return STextMergeFields(doc, row); });
    wpt1->setModified(modified);
}

// Brings label, buttons and letter in line with the table's current row. It has to follow each
// change of FTable or of the loaded form.
void TfrmSTextReport::pupilChanged()
{
    const QSqlRecord row = currentRow();
    lbName->setText(row.isEmpty() ? QString()
                                  : col(row, "Name") + QStringLiteral(", ") + col(row, "Vorname") + QStringLiteral("  ") +
                                        col(row, "Klasse") + QStringLiteral("  "));
    btPrior->setEnabled(!FTable.atStart());
    btNext->setEnabled(!FTable.atEnd());
    UpdateDataFields();
}

void TfrmSTextReport::MovePupil(bool forward)
{
    // Without an active table there is no row to step to, and the letter stays as it is.
    if (!FTable.active())
        return;
    FTable.step(forward);
    pupilChanged();
}

void TfrmSTextReport::updateStatus()
{
    wpPanels[0]->setText(os::Clock::today().toString(QStringLiteral("d.M.yyyy")));
    wpPanels[2]->setText(FHinweis);
    // Counts the narrowed list, which is also what a serial run covers; the panel before it says
    // how many were left out.
    wpPanels[3]->setText(QString::number(FTable.ids.size()) + QStringLiteral(" Schüler ausgewählt"));
}

void TfrmSTextReport::done(int r)
{
    // accept and reject both end in done, so the letter with the pupil's data is cleared whichever
    // way the window closes.
    wpt1->wpDocument().clear();
    QDialog::done(r);
}

void TfrmSTextReport::Print()
{
    // The view marks are switched off for the output and come back through the guard below, also
    // after a cancelled dialog.
    const wp::ViewMarks marks = wpt1->viewMarks();
    wpt1->setViewMarks(wp::ViewMarks());
    // Prevents a second start while the dialog or a serial run is still busy.
    btPrint2->setEnabled(false);
    const auto restore = qScopeGuard([&] {
        wpt1->setViewMarks(marks);
        btPrint2->setEnabled(true);
        wpt1->refreshPages();
    });
    // Stays alive until Print returns, which PrintAll needs: it runs after the dialog has closed,
    // and its merge function points to this object.
    TfrmSTextReportPrint dialog(*this);
    if (!dialog.execute())
        return;
    // The single print takes the editor's content as shown, including changes typed by hand; the
    // serial run starts from the restored copy.
    if (dialog.rbAktuell->isChecked())
        wpt1->print(wp::PrintOptions{QStringLiteral("ZLS Formular"), 1, {}});
    else
        dialog.PrintAll(dialog.cbPrintjob->isChecked());
}

// ------------------------------------------------------------------ print dialog

TfrmSTextReportPrint::TfrmSTextReportPrint(TfrmSTextReport &window) : QDialog(&window), FWindow(window)
{
    setObjectName(QStringLiteral("frmSTextReportPrint"));
    setWindowTitle(QStringLiteral("Drucken"));
    auto *titel = new QLabel(QStringLiteral("Formular drucken"), this);
    QFont f = titel->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    titel->setFont(f);
    rbAktuell = new QRadioButton(QStringLiteral(" für aktuellen Schüler"), this);
    rbAktuell->setObjectName(QStringLiteral("rbAktuell"));
    rbAktuell->setChecked(true);
    // The number is taken when the dialog is built and is the narrowed list, not the full
    // selection of the main window.
    rbAll = new QRadioButton(QStringLiteral("Seriendruck für alle ") + QString::number(window.pupilTable().ids.size()) +
                                 QStringLiteral(" Schüler"),
                             this);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    cbPrintjob = new QCheckBox(QStringLiteral(" Seriendruck zu einem Druckauftrag zusammenfassen"), this);
    cbPrintjob->setObjectName(QStringLiteral("cbPrintjob"));
    cbPrintjob->setToolTip(QStringLiteral("Alle Einzelformulare zusammenfassen und als ein Druckauftrag zum Drucker "
                                          "senden.\nEntfernen Sie diese Markierung, bei Problem mit Ihrem Drucker."));
    cbPrintjob->setVisible(false);
    // The option for a single print job concerns only the serial run, so it appears with that
    // choice and starts hidden.
    connect(rbAll, &QRadioButton::toggled, cbPrintjob, &QCheckBox::setVisible);
    const WPPrintChoiceParts parts = WPBuildPrintChoice(
        this, {titel, new QLabel(QStringLiteral("Schülerauswahl im Hauptfenster"), this), rbAktuell, rbAll, cbPrintjob},
        "btPrint", "btCancel");
    pgBar = parts.progress;
    btPrint = parts.print;
    btCancel = parts.cancel;
    btPDF = parts.pdf;
    connect(btPrint, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btPDF, &QPushButton::clicked, this, &TfrmSTextReportPrint::btPDFClick);
}

// Gives the serial runs a function that merges one pupil by ID. It returns false without touching
// the document if the pupil's row can't be read. It captures the dialog, which therefore has to
// outlive the run.
std::function<bool(wp::Document &, int)> TfrmSTextReportPrint::mergeForPupil() const
{
    return [this](wp::Document &doc, int id) {
        const QSqlRecord row = FWindow.pupilRow(id);
        if (row.isEmpty())
            return false;
        STextMergeFields(doc, row);
        return true;
    };
}

bool TfrmSTextReportPrint::execute()
{
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

QString TfrmSTextReportPrint::proposedPdfName() const
{
    // The form's own name, without the sub-folder it lies in.
    const QString base = QFileInfo(UserSettings.Auswahlformular).completeBaseName();
    // "Klasse4/Brief.v2.wdv" gives "Brief.v2.pdf", since only the last extension is dropped.
    // Without a remembered form, a pattern is proposed instead of a name.
    return base.isEmpty() ? QStringLiteral("*.pdf") : base + QStringLiteral(".pdf");
}

void TfrmSTextReportPrint::btPDFClick()
{
    const QString file = WPAskPdfFile(this, proposedPdfName());
    if (file.isEmpty())
        return;
    // ExportPDFAll processes events while it runs, so a click on either button could otherwise
    // start another output.
    btPrint->setEnabled(false);
    btPDF->setEnabled(false);
    const bool ok = rbAll->isChecked() ? ExportPDFAll(file) : ExportPDFCurrent(file);
    btPrint->setEnabled(true);
    btPDF->setEnabled(true);
    if (ok)
        WPOpenFile(file);
    // Closes the dialog as cancelled, so Print returns without printing as well. This also happens
    // after a failed export.
    reject();
}

bool TfrmSTextReportPrint::ExportPDFCurrent(const QString &aFileName)
{
    // Copies the letter as the window shows it, merged for the current pupil, so no further merge
    // is needed.
    auto copy = WPCopy(FWindow.wpt1->wpDocument());
    QString error;
    auto pages = formRenderer(*copy);
    if (wp::writePdf(*pages, aFileName, wp::PdfOptions{QString(), gProg ? gProg->PName : QString(), true, 1200}, &error))
        return true;
    ShowMessageDialog(this, QStringLiteral("PDF-Datei nicht gespeichert"), MsgText(error), QStringLiteral("E"));
    return false;
}

bool TfrmSTextReportPrint::ExportPDFAll(const QString &aFileName)
{
    const QList<int> ids = FWindow.pupilTable().ids;
    // Returning false keeps btPDFClick from opening a file that was not written.
    if (ids.isEmpty()) {
        ShowMessageDialog(this, QStringLiteral("Keine Schüler ausgewählt"),
                          QStringLiteral("Im Hauptfenster sind keine Schüler ausgewählt. Es wurde keine PDF-Datei "
                                         "geschrieben."),
                          QStringLiteral("I"));
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    pgBar->setRange(0, int(ids.size()));
    pgBar->setValue(0);
    pgBar->setVisible(true);
    // Declared after cursor and progress bar are set, and takes both back on every way out.
    const auto restore = qScopeGuard([this] {
        pgBar->setVisible(false);
        QApplication::restoreOverrideCursor();
    });
    // The temporary letter lives until the end of this whole statement, so the reference stays
    // valid throughout the run.
    return WPSerialPdf(
        this, *FWindow.writtenLetter(), ids,
        mergeForPupil(),
        &formRenderer, aFileName, [this] {
            pgBar->setValue(pgBar->value() + 1);
            // Lets the progress bar repaint between pupils, as the run blocks the event loop.
            QApplication::processEvents();
            return true;
        });
}

bool TfrmSTextReportPrint::PrintAll(bool aOnePrintJob)
{
    // Uses the same letter, pupils, merge function and renderer as ExportPDFAll, so paper and PDF
    // agree. A change to one of the calls usually belongs in the other too.
    return WPSerialPrint(
        this, *FWindow.writtenLetter(), FWindow.pupilTable().ids,
        mergeForPupil(),
        &formRenderer, aOnePrintJob, QStringLiteral("ZLS Formular"));
}
