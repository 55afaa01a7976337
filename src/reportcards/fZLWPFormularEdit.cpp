/*
 * Runs the editor window for templates and supplies the file type tables, the page painter and the
 * entry points for letterhead and document templates. The constructor builds the widgets through
 * aufbauen, Vorbereiten loads a file and RefreshView opens it for changes; execute does this and
 * then shows the window. Insertions work on wpt1 and finish in nachEinfuegen, which sets the
 * modified flag that Speicherfrage reads before the document is replaced or the window closes.
 * View and printing share Seitenmaler for backgrounds and marks. Closing passes through
 * schliessenPruefen, either from done or from closeEvent, and FSchliessenGeprueft keeps the
 * question from coming twice.
 */
#include "reportcards/fZLWPFormularEdit.h"

#include "core/ZLDialogParts.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Dialogs.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/FindReplace.h"
#include "platform/wp/Objects.h"
#include "platform/wp/Pages.h"
#include "platform/wp/Pictures.h"
#include "platform/wp/Tables.h"
#include "platform/wp/Units.h"
#include "records/ZLWPT.h"
#include "records/fZLWPTDialoge.h"
#include "reportcards/ZLDruckregeln.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/ZLTextbauMarkierung.h"
#include "reportcards/ZLZeugnisFenster.h"
#include "reportcards/fPreviewZeugnis.h"
#include "reportcards/fVorlagenAuswahl.h"
#include "reportcards/fZeugniskopf.h"
#include "reportcards/fWPFeldPaletten.h"
#include "reportcards/fZLWPTNotentabelleInsert.h"
#include "reportcards/fZLWPTTabelleAnkreuzfelder.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextTable>
#include <QVBoxLayout>

// A marker passed in place of a path: Vorbereiten compares against it and then starts with the
// blank editor instead of loading.
const char NeuesFormularKVZ[] = "Neues Formular KVZ";

// Pairs of caption and pattern. Their order is the numbering, from 1, that FormularSpeicherfilter
// returns and FormularStandardendung takes, so the three must be changed together.
const char FormularSpeicherFilterText[] =
    "Wendora-Dokument (*.wdt)|*.wdt|Wendora-Dokumentvorlage (*.wdv)|*.wdv|Rich-Text-Format (*.rtf)|*.rtf|Nur Text "
    "(*.txt)|*.txt|Webseite (*.html)|*.html|Klarventa-Zeugnisformular (*.kvz)|*.kvz|Klarventa-Zeugnisliste "
    "(*.kvl)|*.kvl|Klarventa-Klassenliste (*.skl)|*.skl";
const char FormularOeffnenFilterText[] =
    "Alle Wendora-Dokumente (*.wdt, *.wdv, *.kvz, *.kvl, *.skl)|*.wdt;*.wdv;*.kvz;*.kvl;*.skl|Wendora-Dokument "
    "(*.wdt)|*.wdt|Wendora-Dokumentvorlage (*.wdv)|*.wdv|Rich-Text-Format (*.rtf)|*.rtf|Nur Text (*.txt)|*.txt|Webseite "
    "(*.htm, *.html)|*.htm;*.html|Klarventa-Formular (*.kvz, *.kvl, *.skl)|*.kvz;*.kvl;*.skl|Alle Dateien (*.*)|*.*";

namespace {

const char kEinfuegenFilter[] =
    "Wendora-Dokument (*.wdt)|*.wdt|Wendora-Dokumentvorlage (*.wdv)|*.wdv|Rich-Text-Format (*.rtf)|*.rtf|Nur Text "
    "(*.txt)|*.txt|Webseite (*.htm, *.html)|*.htm;*.html|Klarventa-Formular (*.kvz, *.kvl, *.skl)|*.kvz;*.kvl;*.skl|Alle "
    "Dateien (*.*)|*.*";
const char kBilderFilter[] = "Bilder (*.bmp;*.jpg;*.png;*.wmf)|*.bmp;*.jpg;*.png;*.wmf";

// "Text (*.x)|*.x|..." as the presenter's filter: the captions joined by ";;".
QString qtFilter(const char *filter)
{
    const QStringList teile = QString::fromUtf8(filter).split(QLatin1Char('|'));
    QStringList out;
    // The caption is cut at its first "(" and gets the pattern from the second part, with blanks
    // for semicolons as Qt expects: "Webseite (*.htm, *.html)|*.htm;*.html" becomes "Webseite
    // (*.htm *.html)". A last caption without a pattern is dropped by the loop condition.
    for (int i = 0; i + 1 < teile.size(); i += 2)
        out << teile.at(i).section(QLatin1Char('('), 0, 0) + QLatin1Char('(') +
                   QString(teile.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
    return out.join(QStringLiteral(";;"));
}

// Tells where a code word ends for Kurzcode. The object replacement character counts as a border,
// since Qt puts it into the text for embedded objects. Hyphens, digits and slashes are not borders
// and may be part of a code.
bool wortgrenze(QChar c)
{
    return c.isSpace() || c == QChar::ObjectReplacementCharacter || c == QChar::LineSeparator ||
           QStringView(u".,;:!?()[]\"'").contains(c);
}

} // namespace

// --- file types

wp::Format FormularSpeicherformat(const QString &fileName)
{
    // The ending alone decides, in any case of letters. Everything not listed, such as KVZ, WDT or
    // no ending at all, is written in the native format.
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    if (ext == u"RTF")
        return wp::Format::Rtf;
    if (ext == u"HTM" || ext == u"HTML")
        return wp::Format::Html;
    if (ext == u"TXT")
        return wp::Format::Ansi;
    return wp::Format::Native;
}

// Gives the position, from 1, of the file's type in FormularSpeicherFilterText. HTM and HTML share
// entry 5, and an unknown ending falls back to entry 1.
int FormularSpeicherfilter(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    static const QList<std::pair<const char *, int>> filter = {{"WDV", 2}, {"RTF", 3}, {"TXT", 4}, {"HTML", 5},
                                                               {"HTM", 5}, {"KVZ", 6}, {"KVL", 7}, {"SKL", 8}};
    for (const auto &[e, n] : filter)
        if (ext == QLatin1String(e))
            return n;
    return 1;
}

// The array has an extra first element so that the filter number can be the index: 6 gives "kvz".
// Numbers outside 1 to 8 give "wdt".
QString FormularStandardendung(int filter)
{
    static const char *const endungen[] = {"wdt", "wdt", "wdv", "rtf", "txt", "html", "kvz", "kvl", "skl"};
    return QString::fromLatin1(filter >= 1 && filter <= 8 ? endungen[filter] : "wdt");
}

// Collects the names of those fields that begin with one of the prefixes. Each prefix has exactly
// five characters, which is what left(5) relies on; one of another length would match nothing.
// "Note_Deutsch" is taken, "note_Deutsch" is not, and a name that occurs twice is listed twice.
QStringList FormularfelderAusDokument(const wp::Document &doc)
{
    static const QStringList praefixe = {QStringLiteral("Text_"), QStringLiteral("Note_"), QStringLiteral("Fach_"),
                                         QStringLiteral("Kurs_")};
    QStringList namen;
    for (const wp::Range &r : wp::fields(doc))
        if (praefixe.contains(r.name.left(5)))
            namen << r.name;
    return namen;
}

// --- page painter

double FormularDezimal(const QString &text, double vorgabe)
{
    bool ok = false;
    // Accepts a comma or a point: "10,5" gives 10.5. An empty text, words, or a number with both
    // signs such as "1.000,5" cannot be converted and yield the default.
    const double wert = QString(text).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? wert : vorgabe;
}

// The common background is painted first, so that the marks drawn afterwards lie on top of it.
// Without a document the painting ends there, as the marks depend on the document's variables.
void TFormularSeitenmaler::paint(const wp::PagePaintInfo &info) const
{
    // Background picture and frames as every report card has them.
    TSeitenmaler grund;
    grund.Dokumentordner = Dokumentordner;
    grund.Bilderordner = Bilderordner;
    grund.paint(info);
    if (!info.document)
        return;
    const wp::Document &doc = *info.document;
    QPainter &p = *info.painter;
    const QRect r = info.pageRect;
    // Widths and heights are converted with their own resolutions, so the centimetres hold on the
    // screen and on a printer whose two resolutions differ.
    auto dx = [&](double cm) { return wp::units::cmToPixels(cm, info.xRes); };
    auto dy = [&](double cm) { return wp::units::cmToPixels(cm, info.yRes); };
    // A part that is missing comes back empty, and FormularDezimal then puts its default in its
    // place.
    auto teil = [](const QString &wert, int n) { return wert.section(QLatin1Char(';'), n, n); };
    // Pen, brush and font are changed below; restore() at the end gives the caller its painter
    // back. The early return lies before this line, so the pair stays balanced.
    p.save();

    // Fold and punch marks.
    const QString flzmk = GetRTFVariable(doc, QStringLiteral("FLZMK"));
    if (!flzmk.isEmpty()) {
        p.setPen(QPen(Qt::black, 1));
        // Each height can be set on its own: "9,5" puts the first mark at 9.5 cm and leaves the
        // second at 21.0 cm, because the part after the semicolon is missing.
        for (const double y : {FormularDezimal(teil(flzmk, 0), 10.5), FormularDezimal(teil(flzmk, 1), 21.0)})
            p.drawLine(r.left() + dx(1.0), r.top() + dy(y), r.left() + dx(1.3), r.top() + dy(y));
        p.drawLine(r.left() + dx(0.8), r.top() + dy(14.85), r.left() + dx(1.1), r.top() + dy(14.85));
    }
    // What is drawn in this block is an aid for editing and stays off the paper; the marks above
    // are printed too.
    if (info.isScreen()) {
        const QString adf = GetRTFVariable(doc, QStringLiteral("ADF"));
        // Drawn on the first page only. The variable gives the upper left corner, the size is
        // fixed: "3;5" puts the frame 3 cm from the left and 5 cm from the top, while an
        // unreadable value gives 2.0 and 4.5 cm.
        if (!adf.isEmpty() && info.pageIndex == 0) {
            const int x = r.left() + dx(FormularDezimal(teil(adf, 0), 2.0));
            const int y = r.top() + dy(FormularDezimal(teil(adf, 1), 4.5));
            p.setPen(QPen(Qt::yellow, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRect(x, y, dx(8.5), dy(4.5)));
        }
        auto schrift = [&](double cm) {
            QFont f(QStringLiteral("Arial"));
            // At a small zoom the height can round to 0 pixels, which QFont does not accept, hence
            // the lower limit of 1.
            f.setPixelSize(qMax(1, dy(cm)));
            p.setFont(f);
        };
        const QString vorschrift = GetRTFVariable(doc, QStringLiteral("Vorschrift"));
        if (!vorschrift.isEmpty()) {
            schrift(0.3);
            p.setPen(QColor(0, 128, 0));
            p.drawText(QPoint(r.left() + dx(0.2), r.bottom() - dy(0.5)), vorschrift);
        }
        if (GetRTFVariable(doc, QStringLiteral("ZGA")) == u"AB") {
            schrift(0.3);
            p.setPen(Qt::blue);
            p.drawText(QPoint(r.right() - dx(0.8), r.bottom() - dy(0.5)), QStringLiteral("[AB]"));
        }
        if (Druckbereich)
            DruckbereichZeichnen(info);
    }
    p.restore();
}

// --- the editor widget: keys and mouse go to the window first

class TFormularEditorWidget : public wp::Editor {
public:
    TFormularEditorWidget(TfrmZLWPFormularEdit *window, QWidget *parent) : wp::Editor(parent), w(window)
    {
        // Without tracking, Qt sends mouse moves only while a button is pressed. A scroll area
        // gets its mouse events through the viewport, so the viewport needs the setting as well.
        setMouseTracking(true);
        viewport()->setMouseTracking(true);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // In a read-only editor neither the formatting keys nor the short codes may act, so the
        // key goes straight to the base class.
        if (isReadOnly()) {
            wp::Editor::keyPressEvent(event);
            return;
        }
        const bool strg = event->modifiers() & Qt::ControlModifier;
        if (strg && (event->key() == Qt::Key_B || event->key() == Qt::Key_I || event->key() == Qt::Key_U)) {
            QTextCursor c = textCursor();
            // Carries only the one property being switched, so that merging it leaves the
            // typeface, size and colour of the text as they are.
            QTextCharFormat f;
            // The format at the cursor decides for the whole selection: a partly bold selection
            // becomes uniformly bold or uniformly normal.
            const QTextCharFormat jetzt = c.charFormat();
            if (event->key() == Qt::Key_B)
                f.setFontWeight(jetzt.fontWeight() > QFont::Normal ? QFont::Normal : QFont::Bold);
            else if (event->key() == Qt::Key_I)
                f.setFontItalic(!jetzt.fontItalic());
            else
                f.setFontUnderline(!jetzt.fontUnderline());
            // Both calls are needed: c is a copy and formats the selected text, while
            // mergeCurrentCharFormat also sets the format for what is typed next when nothing is
            // selected.
            c.mergeCharFormat(f);
            mergeCurrentCharFormat(f);
            setModified(true);
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Tab && textCursor().hasSelection()) {
            // A tab replaces nothing: the selection is given up first.
            QTextCursor c = textCursor();
            // The cursor stays at its own end of the selection, so the tab goes in where the
            // marking was last extended to.
            c.clearSelection();
            setTextCursor(c);
        }
        // The typed character is tested and not the key, which keeps this independent of the
        // keyboard layout. When Kurzcode has replaced a word, the "#" is swallowed; otherwise it
        // is typed below.
        if (event->text() == u"#" && w->Kurzcode()) {
            event->accept();
            return;
        }
        wp::Editor::keyPressEvent(event);
        // The counts have to be read after the base class has carried out the key.
        w->StatusAuffrischen();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const int pos = cursorForPosition(event->position().toPoint()).position();
        QString feld;
        // Positions lie between characters: for a field from 10 to 15 the positions 11 to 15 count
        // as inside, 10 does not. If several fields match, the last one found is named.
        for (const wp::Range &r : wp::ranges(document(), wp::RangeType::Field))
            if (pos > r.start && pos <= r.end && r.kind == wp::FieldKind::Merged)
                feld = r.name;
        // Outside a field the label is left alone, so it keeps its text until the cursor moves or
        // another field is reached.
        if (!feld.isEmpty())
            w->lbKontext->setText(QStringLiteral("Maus \u00FCber Datenfeld  ") + feld);
        wp::Editor::mouseMoveEvent(event);
    }

private:
    TfrmZLWPFormularEdit *w;
};

// --- the window

TfrmZLWPFormularEdit::TfrmZLWPFormularEdit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmZLWPFormularEdit"));
    if (gProg)
        gProg->ShowWaitInfo(QStringLiteral("Formulareditor wird gestartet"));
    // Makes the complete window but loads no document; that is left to Vorbereiten. The editor can
    // therefore also be used empty.
    aufbauen();
    if (gProg)
        gProg->HideWaitInfo();
}

TfrmZLWPFormularEdit::~TfrmZLWPFormularEdit()
{
    // Normally schliessenPruefen has already done this. The call here covers a window destroyed
    // without being closed, and it comes before the base class deletes wpt1, which the palettes
    // were given.
    FPaletten.loeschen();
}

wp::Editor *TfrmZLWPFormularEdit::editor() const
{
    return wpt1;
}

// The name belongs to the document, not to the window. An empty name marks a template that has not
// been saved yet, and Speichern then asks for one.
QString TfrmZLWPFormularEdit::FileName() const
{
    return wpt1->wpDocument().fileName();
}

QString TfrmZLWPFormularEdit::bilderordner() const
{
    return gProg ? gProg->TemplateImageDir() : QString();
}

// The editor is made first because the menus and connections further down capture or call wpt1.
void TfrmZLWPFormularEdit::aufbauen()
{
    setWindowTitle(QStringLiteral("Formular bearbeiten [Neu]"));
    resize(1000, 760);
    setSizeGripEnabled(true);

    wpt1 = new TFormularEditorWidget(this, this);
    wpt1->setObjectName(QStringLiteral("wpt1"));
    wpt1->setFormProtection(false);
    wpt1->setCheckBoxNames({});
    // This hook paints the pages on the screen. The print command has a renderer of its own and
    // sets the same painter there.
    ZeugnisAnsicht(*wpt1, [this](const wp::PagePaintInfo &info) { Seitenmaler(info); });
    ApplyWPTAnsichtOptionen(*wpt1);
    wpt1->setRulersVisible(WPTAnsichtOptionen.ShowRulers);
    // Clicks on check boxes and selection fields inside the text arrive here; objektGeklickt
    // changes them and marks the document as changed.
    connect(wpt1, &wp::Editor::objectClicked, this,
            [this](const wp::ObjectRef &ref, Qt::MouseButton button) { objektGeklickt(ref, button); });
    connect(wpt1, &wp::Editor::choiceChosen, this, [this](const QString &) { wpt1->setModified(true); });
    connect(wpt1, &wp::Editor::pictureMenuRequested, this,
            [this](const QPoint &at) { wp::showPictureMenu(this, *wpt1, at); });
    // The function uses lbKontext, which is created further below. It is read when the signal
    // fires, so nothing before that point may move the cursor.
    connect(wpt1, &QTextEdit::cursorPositionChanged, this, [this] {
        const QTextTable *t = wpt1->textCursor().currentTable();
        const wp::Editor::Status s = wpt1->status();
        // The field goes before the table: inside a field in a table cell the field is named. In
        // plain text the label is emptied, which also removes what a mouse move left there.
        lbKontext->setText(!s.field.isEmpty()   ? QStringLiteral("Cursor in Datenfeld  ") + s.field
                           : t                  ? QStringLiteral("Tabelle ") + wp::tableName(t)
                                                : QString());
    });

    auto *pnTop = new QWidget(this);
    pnTop->setObjectName(QStringLiteral("pnTop"));
    auto *top = new QHBoxLayout(pnTop);
    top->setContentsMargins(4, 2, 4, 2);
    btSpeichern = ZLButton(QStringLiteral("Speichern"), QStringLiteral("btSpeichern"), pnTop);
    btDatenfeld = ZLButton(QStringLiteral("Datenfeld"), QStringLiteral("btDatenfeld"), pnTop);
    btFormularfeld = ZLButton(QStringLiteral("Formularfeld"), QStringLiteral("btFormularfeld"), pnTop);
    btAnkreuz = ZLButton(QStringLiteral("Ankreuz"), QStringLiteral("btAnkreuz"), pnTop);
    btNoten = ZLButton(QStringLiteral("Noten"), QStringLiteral("btNoten"), pnTop);
    btSchriften = ZLButton(QStringLiteral("Schriften"), QStringLiteral("btSchriften"), pnTop);
    btVorschau = ZLButton(QStringLiteral(" Vorschau"), QStringLiteral("btVorschau"), pnTop);
    btHilfe = ZLButton(QStringLiteral(" Hilfe"), QStringLiteral("btHilfe"), pnTop);
    btZoom100 = ZLButton(QStringLiteral("Zoom 100%"), QStringLiteral("btZoom100"), pnTop);
    btZoomSeitenbreite = ZLButton(QStringLiteral("Zoom Seitenbreite"), QStringLiteral("btZoomSeitenbreite"), pnTop);
    btZoomGanzeSeite = ZLButton(QStringLiteral("Zoom ganze Seite"), QStringLiteral("btZoomGanzeSeite"), pnTop);
    for (QPushButton *b : {btSpeichern, btDatenfeld, btFormularfeld, btAnkreuz, btNoten, btSchriften, btVorschau, btHilfe})
        top->addWidget(b);
    top->addStretch();
    for (QPushButton *b : {btZoom100, btZoomSeitenbreite, btZoomGanzeSeite})
        top->addWidget(b);

    pnHinweisZeugnisformulare = new QWidget(this);
    pnHinweisZeugnisformulare->setObjectName(QStringLiteral("pnHinweisZeugnisformulare"));
    // A plain child widget paints the Window colour of its palette only with this setting. The
    // white text reaches the label because a child takes over its parent's palette.
    pnHinweisZeugnisformulare->setAutoFillBackground(true);
    QPalette pal = pnHinweisZeugnisformulare->palette();
    pal.setColor(QPalette::Window, QColor(0, 128, 128));
    pal.setColor(QPalette::WindowText, Qt::white);
    pnHinweisZeugnisformulare->setPalette(pal);
    auto *hl = new QHBoxLayout(pnHinweisZeugnisformulare);
    hl->addWidget(new QLabel(QStringLiteral("\u00C4nderungen an Formularvorlagen m\u00FCssen immer vor dem Anlegen der "
                                            "Zeugnisse durchgef\u00FChrt werden."),
                             pnHinweisZeugnisformulare),
                  1);
    btHinweis = ZLButton(QStringLiteral(" Hinweis"), QStringLiteral("btHinweis"), pnHinweisZeugnisformulare);
    hl->addWidget(btHinweis);
    pnHinweisZeugnisformulare->setVisible(false);

    auto *wpStatus = new QStatusBar(this);
    wpStatus->setObjectName(QStringLiteral("wpStatus"));
    wpStatus->setSizeGripEnabled(false);
    lbSeite = new QLabel(wpStatus);
    lbSeite->setObjectName(QStringLiteral("lbSeite"));
    lbWoerter = new QLabel(wpStatus);
    lbWoerter->setObjectName(QStringLiteral("lbWoerter"));
    lbKontext = new QLabel(wpStatus);
    lbKontext->setObjectName(QStringLiteral("lbKontext"));
    wpStatus->addWidget(lbSeite);
    wpStatus->addWidget(lbWoerter);
    wpStatus->addWidget(lbKontext, 1);

    auto *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("mnuFormularEdit"));
    // Must come after the editor exists, since the menus set wpt1's context menu policy and
    // connect to it.
    menuesAufbauen(bar);

    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    // The layout sets the bar above its contents and outside the margins; it is not one of the
    // rows added below.
    l->setMenuBar(bar);
    l->addWidget(pnTop);
    l->addWidget(wpt1, 1);
    l->addWidget(pnHinweisZeugnisformulare);
    l->addWidget(wpStatus);

    // The button asks whether to replace the file or save a new one, while the menu entry with
    // Ctrl+S calls Speichern directly.
    connect(btSpeichern, &QPushButton::clicked, this, [this] { SpeichernMitFrage(); });
    connect(btDatenfeld, &QPushButton::clicked, this, [this] { ShowDatenfeld(); });
    connect(btFormularfeld, &QPushButton::clicked, this, [this] { ShowFormularfeld(); });
    connect(btSchriften, &QPushButton::clicked, this, [this] { wp::stylesDialog(this, *wpt1); });
    connect(btVorschau, &QPushButton::clicked, this, [this] { Vorschau(); });
    connect(btNoten, &QPushButton::clicked, this, [this] { Notentabelle(); });
    connect(btAnkreuz, &QPushButton::clicked, this, [this] { Ankreuztabelle(); });
    connect(btZoom100, &QPushButton::clicked, this, [this] { wpt1->setZoom(100); });
    connect(btZoomSeitenbreite, &QPushButton::clicked, this,
            [this] { wpt1->setZoomMode(wp::Editor::ZoomMode::PageWidth); });
    connect(btZoomGanzeSeite, &QPushButton::clicked, this,
            [this] { wpt1->setZoomMode(wp::Editor::ZoomMode::WholePage); });
    connect(btHilfe, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(
            this, QStringLiteral("Formulare bearbeiten"),
            QStringLiteral(
                "Die Formulare lassen sich mit den \u00FCblichen Textverarbeitungsfunktionen weitgehend frei "
                "gestalten.<br><br>An allen Stellen, an denen sp\u00E4ter Daten eingetragen werden sollen, k\u00F6nnen "
                "Sie \"Formularfelder\", \"Datenfelder\" oder \"Ankreuzfelder\" einf\u00FCgen. Diese sind erkennbar an "
                "den roten [ ]-Zeichen.<br><br>Beim Einf\u00FCgen der Felder m\u00FCssen Sie einen Feldnamen angeben. "
                "Der im Formular verwendete Feldname muss exakt mit dem im Programm verwendeten Feldnamen "
                "\u00FCbereinstimmen, um die richtige Verbindung zwischen Daten und Formular herzustellen.<br><br>Zur "
                "einfachen Erstellung von Notenbl\u00F6cken und Ankreuztabellen k\u00F6nnen Sie die unter Men\u00FCpunkt "
                "\"Einf\u00FCgen\" vorhandenen Hilfsmittel verwenden."),
            QStringLiteral("I"));
    });
    connect(btHinweis, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(
            this, QStringLiteral("Hinweis Zeugnisformulare bearbeiten"),
            QStringLiteral(
                "Die Zeugnisformulare f\u00FCr das aktuelle Halbjahr werden immer beim Anlegen der Zeugnisse \u00FCber "
                "\"Zeugnisse>Neue Zeugnisse anlegen\" festgelegt und bleiben danach genau in dieser Form "
                "erhalten.<BR><BR><B>\u00C4nderungen an den Zeugnisformularen oder am Zeugniskopf m\u00FCssen deshalb "
                "vorher erfolgen.</B><BR><BR>Wenn Sie das Formular in bereits angelegten Zeugnissen nachtr\u00E4glich "
                "austauschen m\u00F6chten, m\u00FCssen Sie die Zeugnisse mit dem ge\u00E4nderten Formular noch einmal "
                "neu anlegen und dabei das Feld \"Formularwechsel\" ankreuzen, um bereits eingegebene Zensuren und Texte "
                "in das ge\u00E4nderte Formular zu \u00FCbernehmen.<BR><BR>(Kleinere nachtr\u00E4gliche \u00C4nderungen "
                "k\u00F6nnen Sie \u00FCber die Funktion \"Zeugnisse>\u00C4ndern>Zeugnisse klassenweise \u00E4ndern\" "
                "durchf\u00FChren.)"),
            QStringLiteral("I"));
    });
}

// Fills the menu bar and connects the editor's context menu. Entries that can be cancelled report
// a bool, and just a true result marks the document as changed.
void TfrmZLWPFormularEdit::menuesAufbauen(QMenuBar *bar)
{
    // Returns the action so that a caller can go on with it, for instance to disable it or make it
    // checkable. Entries without a key combination get no shortcut.
    auto eintrag = [this](QMenu *m, const char *name, const QString &text, auto &&slot,
                          const QKeySequence &kurz = QKeySequence()) {
        QAction *a = m->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!kurz.isEmpty())
            a->setShortcut(kurz);
        connect(a, &QAction::triggered, this, std::forward<decltype(slot)>(slot));
        return a;
    };
    // Turns the result of a dialog into the usual follow-up of a change. The entries below have to
    // capture this function by value, because the local variable is gone by the time a menu is
    // used.
    auto geaendert = [this](bool ok) {
        if (ok)
            nachEinfuegen();
    };

    QMenu *dateiMenue = bar->addMenu(QStringLiteral("&Datei"));
    eintrag(dateiMenue, "mnuNeu", QStringLiteral("&Neues Formular"), [this] { NeuesFormular(); }, QKeySequence(QStringLiteral("Ctrl+N")));
    eintrag(dateiMenue, "mnuOeffnen", QStringLiteral("Formular \u00F6f&fnen..."), [this] { Oeffnen(); }, QKeySequence(QStringLiteral("Ctrl+O")));
    eintrag(dateiMenue, "mnuSpeichern", QStringLiteral("Formular &speichern"), [this] { Speichern(); }, QKeySequence(QStringLiteral("Ctrl+S")));
    eintrag(dateiMenue, "mnuSpeichernUnter", QStringLiteral("Formular speichern &unter..."), [this] { SpeichernUnter(); });
    dateiMenue->addSeparator();
    eintrag(dateiMenue, "mnuDrucken", QStringLiteral("&Drucken..."), [this] {
        // Field marks are never printed; the print title is the program's name.
        auto pages = wpt1->createRenderer();
        // The renderer is independent of the view on the screen. Without a hook of its own the
        // printout would lack the background, the frames and the fold marks.
        pages->setPageHook([this](const wp::PagePaintInfo &info) { Seitenmaler(info); });
        wp::PrintOptions o;
        o.jobTitle = gProg ? gProg->PName : ZLProgName();
        wp::printWithDialog(this, *pages, o);
    }, QKeySequence(QStringLiteral("Ctrl+P")));
    dateiMenue->addSeparator();
    eintrag(dateiMenue, "mnuBeenden", QStringLiteral("&Beenden"), [this] { close(); });

    QMenu *bearbeiten = bar->addMenu(QStringLiteral("&Bearbeiten"));
    eintrag(bearbeiten, "mnuUndo", QStringLiteral("&R\u00FCckg\u00E4ngig"), [this] { wpt1->undo(); }, QKeySequence(QStringLiteral("Ctrl+Z")));
    bearbeiten->addSeparator();
    eintrag(bearbeiten, "mnuCut", QStringLiteral("&Ausschneiden"), [this] { wpt1->cut(); }, QKeySequence(QStringLiteral("Ctrl+X")));
    eintrag(bearbeiten, "mnuCopy", QStringLiteral("&Kopieren"), [this] { wpt1->copy(); }, QKeySequence(QStringLiteral("Ctrl+C")));
    eintrag(bearbeiten, "mnuPaste", QStringLiteral("&Einf\u00FCgen"), [this] { wpt1->paste(); }, QKeySequence(QStringLiteral("Ctrl+V")));
    eintrag(bearbeiten, "mnuSelectAll", QStringLiteral("Alles &markieren"), [this] { wpt1->selectAll(); }, QKeySequence(QStringLiteral("Ctrl+A")));
    bearbeiten->addSeparator();
    eintrag(bearbeiten, "mnuSuchen", QStringLiteral("&Suchen..."), [this] { wp::findReplaceDialog(this, *wpt1, false); },
            QKeySequence(QStringLiteral("Ctrl+F")));
    eintrag(bearbeiten, "mnuErsetzen", QStringLiteral("Ersetzen..."), [this] {
        // Unlike searching, replacing can change the text, so its result decides about the
        // modified flag.
        if (wp::findReplaceDialog(this, *wpt1, true))
            nachEinfuegen();
    }, QKeySequence(QStringLiteral("Ctrl+H")));

    QMenu *ansicht = bar->addMenu(QStringLiteral("&Ansicht"));
    eintrag(ansicht, "mnuSeitenbreite", QStringLiteral("Seitenbreite"), [this] { wpt1->setZoomMode(wp::Editor::ZoomMode::PageWidth); });
    eintrag(ansicht, "mnuGanzeSeite", QStringLiteral("ganze Seite"), [this] { wpt1->setZoomMode(wp::Editor::ZoomMode::WholePage); });
    for (const int z : {75, 100, 200})
        eintrag(ansicht, "mnuZoom", QString::number(z) + QStringLiteral(" %"), [this, z] { wpt1->setZoom(z); });
    ansicht->addSeparator();
    eintrag(ansicht, "mnuKopfFusszeile", QStringLiteral("Kopfzeile/Fu\u00DFzeile"),
            [this, geaendert] { geaendert(wp::headerFooterDialog(this, *wpt1)); });
    eintrag(ansicht, "mnuFormularvorschau", QStringLiteral("Formularvorschau"), [this] { Vorschau(); });

    QMenu *einf = bar->addMenu(QStringLiteral("&Einf\u00FCgen"));
    eintrag(einf, "mnuSeitenwechsel", QStringLiteral("Seitenwechsel"), [this] { SeitenwechselEinfuegen(); });
    eintrag(einf, "mnuNeuerAbschnitt", QStringLiteral("Neuer Abschnitt"), [this] {
        if (wpt1->insertSection())
            nachEinfuegen();
    });
    // F6: a dragged column border changes only the column left of it.
    wp::addResizeSingleCellAction(this, wpt1);
    QMenu *textfeld = einf->addMenu(QStringLiteral("&Textfeld"));
    // Each pair holds the caption and the name of the object to insert. The empty name marks the
    // one entry that is put together from several pieces.
    static const char *const textfelder[][2] = {
        {"Seitenzahl (z)", "NUMPAGES"}, {"Seitennummer (n)", "PAGE"},   {"N\u00E4chste Seite (n+1)", "NEXTPAGE"},
        {"Seite n von z", ""},          {"Wortzahl", "WORTZAHL"},       {"Dateiname", "DATEINAME"},
        {"Uhrzeit", "ZEIT"},            {"Datum kurz", "DATUM"},        {"Datum lang", "DATUM_LANG"},
        {"Jahr", "JAHR"},               {"Monat", "MONAT"},             {"Wochentag", "WOCHENTAG"},
        {"Schuljahr", "SCHULJAHR"},     {"Halbjahr", "HALBJAHR"},       {"Halbjahr12", "HALBJAHR12"}};
    for (const auto &t : textfelder) {
        const QString name = QString::fromLatin1(t[1]);
        eintrag(textfeld, "mnuTextfeld", QString::fromUtf8(t[0]), [this, name] {
            if (!name.isEmpty()) {
                TextfeldEinfuegen(name);
                return;
            }
            // Builds text, PAGE, text, NUMPAGES in turn, which reads "Seite 2 von 3" on the second
            // of three pages. TextfeldEinfuegen fetches the editor's cursor anew each time, so c
            // is handed back after every text and fetched again after the field.
            QTextCursor c = wpt1->textCursor();
            c.insertText(QStringLiteral("Seite "));
            wpt1->setTextCursor(c);
            TextfeldEinfuegen(QStringLiteral("PAGE"));
            c = wpt1->textCursor();
            c.insertText(QStringLiteral(" von "));
            wpt1->setTextCursor(c);
            TextfeldEinfuegen(QStringLiteral("NUMPAGES"));
        });
    }
    eintrag(textfeld, "mnuTextfeldFeld", QStringLiteral("Feld..."), [this] {
        // No value means the question was cancelled. An empty name is refused here as well, since
        // TextfeldEinfuegen would insert it unchecked.
        if (const auto n = ZLTextFrage(this, QStringLiteral("Textfeld einf\u00FCgen"), QStringLiteral("Feldname")); n && !n->isEmpty())
            TextfeldEinfuegen(*n);
    });
    einf->addSeparator();
    eintrag(einf, "mnuDatenfeld", QStringLiteral("Datenfeld..."), [this] { ShowDatenfeld(); });
    eintrag(einf, "mnuFormularfeld", QStringLiteral("Formularfeld..."), [this] { ShowFormularfeld(); });
    eintrag(einf, "mnuAnkreuzfelder", QStringLiteral("Ankreuzfelder..."), [this] { ShowAnkreuzfeld(); });
    eintrag(einf, "mnuFachAnmerkung", QStringLiteral("Fach-Anmerkung..."), [this] {
        if (const auto code = ZLTextFrage(this, QStringLiteral("Fachanmerkung einf\u00FCgen"), QStringLiteral("Fach-K\u00FCrzel:")))
            FachanmerkungEinfuegen(*code);
    });
    eintrag(einf, "mnuTextmarke", QStringLiteral("Textmarke..."), [this] {
        // An empty answer is allowed here: TextmarkeEinfuegen has a name of its own for that case.
        // Only cancelling inserts nothing.
        if (const auto name = ZLTextFrage(this, QStringLiteral("Textmarke einf\u00FCgen"), QStringLiteral("Name:")))
            TextmarkeEinfuegen(*name);
    });
    einf->addSeparator();
    eintrag(einf, "mnuTabelleAnkreuzfelder", QStringLiteral("Tabelle mit Ankreuzfeldern einf\u00FCgen..."), [this] { Ankreuztabelle(); });
    eintrag(einf, "mnuTabelleZensuren", QStringLiteral("Tabelle mit Zensurenfeldern einf\u00FCgen..."), [this] { Notentabelle(); });
    eintrag(einf, "mnuTextblockAuswahlfeld", QStringLiteral("Textblock-Auswahlfeld"), [this] { TextblockAuswahlfeldEinfuegen(); });
    // The entry is enabled or disabled once, when the menu is built. The slot tests the pointer
    // again because the collection of text modules may have gone by the time it is clicked.
    eintrag(einf, "mnuTextbaustein", QStringLiteral("Textbaustein einf\u00FCgen..."), [this] {
        if (!gTextbausteine)
            return;
        const TTBCodeText tb = gTextbausteine->GetTB();
        if (!tb.Text.isEmpty() && wpt1->insertText(tb.Text))
            nachEinfuegen();
    })->setEnabled(gTextbausteine != nullptr);
    eintrag(einf, "mnuAuswahltext", QStringLiteral("Auswahltext..."), [this, geaendert] { geaendert(InsertAuswahltext(*wpt1)); });
    eintrag(einf, "mnuDokumentvariable", QStringLiteral("Dokumentvariable..."), [this, geaendert] { geaendert(SetRTFVariableDialog(*wpt1)); });
    eintrag(einf, "mnuDatei", QStringLiteral("Datei..."), [this] {
        const QString datei = ui::Presenter::instance().openFileName(
            this, {QStringLiteral("Dokument einf\u00FCgen"), FTemplateDir, qtFilter(kEinfuegenFilter)});
        if (!datei.isEmpty())
            DateiEinfuegen(datei);
    });
    QMenu *bild = einf->addMenu(QStringLiteral("&Bild..."));
    // Both picture entries copy this function; the flag is the only difference between them.
    auto bildEinfuegen = [this](bool frei) {
        if (wp::insertPictureFile(this, *wpt1, frei, bilderordner()))
            nachEinfuegen();
    };
    eintrag(bild, "mnuBildCursor", QStringLiteral("an Cursorposition in Text einf\u00FCgen"), [bildEinfuegen] { bildEinfuegen(false); });
    eintrag(bild, "mnuBildFrei", QStringLiteral("frei verschiebbar auf Seite einf\u00FCgen"), [bildEinfuegen] { bildEinfuegen(true); });
    // A menu entry has no place in the text to refer to, so the picture menu opens at the mouse.
    eintrag(bild, "mnuBildPosition", QStringLiteral("Bildposition und Textumbruch \u00E4ndern"),
            [this] { wp::showPictureMenu(this, *wpt1, QCursor::pos()); });
    eintrag(einf, "mnuHintergrund", QStringLiteral("Hintergrundbild (Wasserzeichen)  / Rahmen..."),
            [this, geaendert] { geaendert(ShowFormularhintergrund(*wpt1, bilderordner())); });
    eintrag(einf, "mnuSymbol", QStringLiteral("Symb&ol / Sonderzeichen..."), [this, geaendert] { geaendert(wp::symbolDialog(this, *wpt1)); });
    eintrag(einf, "mnuTabulator", QStringLiteral("Tabulatorzeichen"), [this] {
        if (wpt1->insertText(QStringLiteral("\t")))
            nachEinfuegen();
    });
    eintrag(einf, "mnuLinie", QStringLiteral("&Linie"), [this] { LinieEinfuegen(); }, QKeySequence(QStringLiteral("Ctrl+L")));

    QMenu *format = bar->addMenu(QStringLiteral("Forma&t"));
    eintrag(format, "mnuZeichen", QStringLiteral("&Zeichen"), [this, geaendert] { geaendert(wp::fontDialog(this, *wpt1)); });
    eintrag(format, "mnuAbsatz", QStringLiteral("&Absatz..."), [this, geaendert] { geaendert(wp::paragraphDialog(this, *wpt1)); });
    eintrag(format, "mnuNummerierung", QStringLiteral("Nummerierung und Aufz\u00E4hlung..."),
            [this, geaendert] { geaendert(wp::numberingDialog(this, *wpt1)); });
    eintrag(format, "mnuRahmen", QStringLiteral("&Rahmen und Schattierung..."), [this, geaendert] { geaendert(wp::bordersDialog(this, *wpt1)); });
    eintrag(format, "mnuTabulatoren", QStringLiteral("Ta&bulator..."), [this, geaendert] { geaendert(wp::tabsDialog(this, *wpt1)); });
    eintrag(format, "mnuSeiteEinrichten", QStringLiteral("&Seite einrichten..."), [this] {
        if (wp::pageSetupDialog(this, *wpt1)) {
            // New measures change the division into pages, and nachEinfuegen merely repaints, so
            // the pages are set up again first.
            wpt1->refreshPages();
            nachEinfuegen();
        }
    });
    eintrag(format, "mnuAbsatzkontrolle", QStringLiteral("Zeilen- und Seitenumbruch..."), [this, geaendert] { geaendert(ShowAbsatzkontrolle(*wpt1)); });
    eintrag(format, "mnuFormatierungEntfernen", QStringLiteral("Formatierung entfernen"), [this] { FormatierungEntfernen(); });
    eintrag(format, "mnuStilvorlagen", QStringLiteral("Stilvorlagen..."), [this, geaendert] { geaendert(wp::stylesDialog(this, *wpt1)); });

    QMenu *tabellen = bar->addMenu(QStringLiteral("&Tabellen"));
    eintrag(tabellen, "mnuTabelleEinfuegen", QStringLiteral("Tabelle einf\u00FCgen..."), [this, geaendert] { geaendert(wp::insertTableDialog(this, *wpt1)); });
    // The table commands differ just in the value handed to TabelleBearbeiten, and they share its
    // follow-up: the document counts as changed if the call returned true.
    auto befehl = [this, geaendert](TTabellenBefehl b) { geaendert(TabelleBearbeiten(this, *wpt1, b)); };
    eintrag(tabellen, "mnuZeilenEinfuegen", QStringLiteral("Zeilen einf\u00FCgen"), [befehl] { befehl(TTabellenBefehl::ZeileEinfuegen); });
    eintrag(tabellen, "mnuZeilenLoeschen", QStringLiteral("Zeilen l\u00F6schen"), [befehl] { befehl(TTabellenBefehl::ZeileLoeschen); });
    eintrag(tabellen, "mnuSpalteEinfuegen", QStringLiteral("Spalte einf\u00FCgen"), [befehl] { befehl(TTabellenBefehl::SpalteEinfuegen); });
    eintrag(tabellen, "mnuSpaltenLoeschen", QStringLiteral("Spalten l\u00F6schen"), [befehl] { befehl(TTabellenBefehl::SpalteLoeschen); });
    eintrag(tabellen, "mnuZellenTeilen", QStringLiteral("Zellen teilen"), [befehl] { befehl(TTabellenBefehl::ZellenTeilen); });
    eintrag(tabellen, "mnuZellenVerbinden", QStringLiteral("Zellen verbinden"), [befehl] { befehl(TTabellenBefehl::ZellenVerbinden); });
    eintrag(tabellen, "mnuZellenHorizontal", QStringLiteral("Zellen horizontal verbinden"),
            [befehl] { befehl(TTabellenBefehl::ZellenHorizontal); });
    eintrag(tabellen, "mnuZellenVertikal", QStringLiteral("Zellen vertikal verbinden"),
            [befehl] { befehl(TTabellenBefehl::ZellenVertikal); });
    tabellen->addSeparator();
    eintrag(tabellen, "mnuGedrehterText", QStringLiteral("Gedrehten Text eingeben..."), [this] {
        if (InsertGedrehterText(this, *wpt1, QString(), 90))
            nachEinfuegen();
    });
    eintrag(tabellen, "mnuTabelleTeilen", QStringLiteral("Tabelle an Cursorposition teilen"), [this, geaendert] { geaendert(TabelleTrennen(this, wpt1->textCursor())); });
    eintrag(tabellen, "mnuTabelleTrennen", QStringLiteral("Tabelle an Cursorposition trennen"), [this, geaendert] { geaendert(TabelleTrennen(this, wpt1->textCursor())); });
    eintrag(tabellen, "mnuTabelleneigenschaften", QStringLiteral("Tabelleneigenschaften..."), [this, geaendert] { geaendert(ShowTabelleneigenschaften(this, *wpt1)); });
    mnuGitterlinien = eintrag(tabellen, "mnuGitterlinien", QStringLiteral("&Gitterlinien anzeigen"), [] {});
    mnuGitterlinien->setCheckable(true);
    mnuGitterlinien->setChecked(true);

    // The context menu: the window's own entries before the editor's.
    wpt1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(wpt1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // Made afresh for each click, because its contents depend on where the cursor stands, and
        // destroyed again when exec returns.
        QMenu m(this);
        KontextmenueFuellen(m);
        m.exec(wpt1->mapToGlobal(pos));
    });
}

// Adds the entries but does not show the menu; that is left to the caller. The menu has to end
// before this window does, as its slots refer to the window.
void TfrmZLWPFormularEdit::KontextmenueFuellen(QMenu &m)
{
    auto geaendert = [this](bool ok) {
        if (ok)
            nachEinfuegen();
    };
    m.addAction(QStringLiteral("Ausschneiden"), wpt1, &QTextEdit::cut);
    m.addAction(QStringLiteral("Kopieren"), wpt1, &QTextEdit::copy);
    m.addAction(QStringLiteral("Einf\u00FCgen"), wpt1, &QTextEdit::paste);
    m.addSeparator();
    // The table commands appear only with the cursor inside a table, as they work on that table.
    if (wpt1->textCursor().currentTable()) {
        QMenu *t = m.addMenu(QStringLiteral("Tabellen bearbeiten"));
        TabellenbefehleEinfuegen(t, this, *wpt1, geaendert);
        t->addAction(QStringLiteral("Kopie der aktuellen Tabellenzeile einf\u00FCgen"), this,
                     [this, geaendert] { geaendert(TabellenzeileKopieren(this, wpt1->textCursor())); });
        t->addAction(QStringLiteral("Rahmen und Schattierungen..."), this,
                     [this, geaendert] { geaendert(wp::bordersDialog(this, *wpt1)); });
        m.addAction(QStringLiteral("Tabelleneigenschaften..."), this,
                    [this, geaendert] { geaendert(ShowTabelleneigenschaften(this, *wpt1)); });
    }
    m.addAction(QStringLiteral("Gedrehten Text eingeben..."), this, [this] {
        if (InsertGedrehterText(this, *wpt1, QString(), 90))
            nachEinfuegen();
    });
    // The slot uses gTextbausteine without a test. It relies on the entry being disabled below
    // when the pointer is null, and on the menu being built anew for each click.
    QAction *tb = m.addAction(QStringLiteral("Textbaustein einf\u00FCgen..."), this, [this] {
        const TTBCodeText r = gTextbausteine->GetTB();
        if (!r.Text.isEmpty() && wpt1->insertText(r.Text))
            nachEinfuegen();
    });
    tb->setEnabled(gTextbausteine != nullptr);
    QMenu *speichern = m.addMenu(QStringLiteral("Markierten Text als Textbaustein speichern"));
    speichern->setEnabled(gTextbausteine != nullptr);
    speichern->addAction(QStringLiteral("Nur Text..."), this, [this] { MarkierungAlsTextbaustein(false); });
    speichern->addAction(QStringLiteral("Formatierter Textblock..."), this, [this] { MarkierungAlsTextbaustein(true); });
}

// --- opening

void TfrmZLWPFormularEdit::Vorbereiten(const QString &aFile, const QString &ATemplateDir)
{
    // A folder given by the caller wins; an empty one is replaced by the program's template
    // folder. Without gProg it stays empty.
    FTemplateDir = ATemplateDir.isEmpty() && gProg ? gProg->TemplateDir() : ATemplateDir;
    // For the marker nothing is loaded, so the document keeps its empty name and the first save
    // asks for one.
    if (aFile != QLatin1String(NeuesFormularKVZ))
        LadeFormular(aFile);
    // Must follow the loading, because the names are read from the document. A list that was
    // filled before the call is left as it is.
    if (slFormularfelder.isEmpty())
        slFormularfelder = FormularfelderAusDokument(wpt1->wpDocument());
    // LadeFormular refreshes the view itself after loading, but for a new template or a missing
    // file this is the only call.
    RefreshView();
}

// The result tells how the window was closed, not whether anything was saved.
bool TfrmZLWPFormularEdit::execute(const QString &aFile, const QString &ATemplateDir)
{
    Vorbereiten(aFile, ATemplateDir);
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

bool TfrmZLWPFormularEdit::LadeFormular(const QString &path)
{
    // A missing file leaves the editor and its present document untouched, in contrast to an
    // unreadable one further below.
    if (!QFileInfo::exists(path)) {
        ShowMessageDialog(this, QStringLiteral("Formular nicht vorhanden"),
                          QStringLiteral("Das ausgew\u00E4hlte Formular <br><br><b>") + MsgText(path) +
                              QStringLiteral("</b> <br><br>wurde in der Vorlagensammlung nicht gefunden.<br><br>") +
                              QStringLiteral("Bitte w\u00E4hlen Sie ein anderes Formular oder installieren Sie das Programm neu."),
                          QStringLiteral("W"));
        return false;
    }
    QString fehler;
    const bool ok = wpt1->loadFile(path, wp::Format::Auto, &fehler);
    // An unreadable file leaves an empty editor that still knows its name, so that
    // saving does not silently write somewhere else.
    wpt1->wpDocument().setFileName(path);
    // Reset after loading, or the untouched template would bring up the question about saving. The
    // view is refreshed last because its title and preview button depend on the file name just
    // set.
    wpt1->setModified(false);
    RefreshView();
    return ok;
}

void TfrmZLWPFormularEdit::RefreshView()
{
    // Brings the window in line with the document after loading, clearing or saving under another
    // name.
    const QString datei = FileName();
    setWindowTitle(datei.isEmpty() ? QStringLiteral("Formular bearbeiten [Neu]")
                                   : QStringLiteral("Formular bearbeiten  [") + QFileInfo(datei).fileName() +
                                         QLatin1Char(']'));
    // The whole template is open to change, and its fields and bookmarks show.
    wpt1->setFormProtection(false);
    wp::ViewMarks marks;
    marks.fields = true;
    marks.bookmarks = true;
    wpt1->setViewMarks(marks);
    wpt1->setShowMarks(true, true);
    // The preview button shows only for files ending in "kvz", in any case of letters. A template
    // that has not been saved has no ending and hides it; the menu entry stays available.
    btVorschau->setVisible(QFileInfo(datei).suffix().compare(QLatin1String("kvz"), Qt::CaseInsensitive) == 0);
    wpt1->setFocus();
    StatusAuffrischen();
}

// Reads page, word and line counts on demand. The key handler, RefreshView and nachEinfuegen call
// it after their change.
void TfrmZLWPFormularEdit::StatusAuffrischen()
{
    const wp::Editor::Status s = wpt1->status();
    lbSeite->setText(QStringLiteral(" Seite %1 von %2").arg(s.page).arg(s.pageCount));
    lbWoerter->setText(QStringLiteral(" W\u00F6rter: %1    ").arg(s.words) +
                       QStringLiteral(" Zeilen: %1").arg(wpt1->document()->lineCount()));
}

// --- saving

bool TfrmZLWPFormularEdit::SpeichernAls(const QString &path)
{
    QString fehler;
    // The format follows from the ending of the path. After a failure the document is marked as
    // changed, so that Speicherfrage asks about it before the window closes.
    if (!wp::saveFile(wpt1->wpDocument(), path, FormularSpeicherformat(path), &fehler)) {
        ShowMessageDialog(this, QStringLiteral("Formular nicht gespeichert"), MsgText(fehler), QStringLiteral("E"));
        wpt1->setModified(true);
        return false;
    }
    // A text in spite of success is a remark about the saved file and is shown as a warning; the
    // save still counts.
    if (!fehler.isEmpty())
        ShowMessageDialog(this, QStringLiteral("Formular gespeichert"), MsgText(fehler), QStringLiteral("W"));
    wpt1->setModified(false);
    return true;
}

namespace {
// Paragraph styles of templates must not carry umlauts in their names.
void faecherUmbenennen(wp::Document &doc)
{
    // The test comes first, so a document without this style is left alone. Both save commands
    // call this, and a second run finds nothing more to rename.
    if (doc.style(QStringLiteral("F\u00E4cher")) && StyleRename(doc, QStringLiteral("F\u00E4cher"), QStringLiteral("Faecher")))
        ui::Presenter::instance().signal(QString());
}
} // namespace

// Saves under the present name without asking. The renaming comes before the writing, so the file
// already holds the new style name.
bool TfrmZLWPFormularEdit::Speichern()
{
    faecherUmbenennen(wpt1->wpDocument());
    const QString datei = FileName();
    // A file that was deleted or moved since loading is not silently created again; the user
    // chooses a name as for a new template.
    if (datei.isEmpty() || !QFileInfo::exists(datei))
        return SpeichernUnter();
    return SpeichernAls(datei);
}

bool TfrmZLWPFormularEdit::SpeichernUnter()
{
    faecherUmbenennen(wpt1->wpDocument());
    const QString aktuell = FileName();
    const bool vorhanden = !aktuell.isEmpty() && QFileInfo::exists(aktuell);
    // Number of the present file type, used for the proposal and for completing the name: "a.kvz"
    // gives 6. A new template gets 1, so "*.wdt" in the template folder is proposed.
    const int filter = vorhanden ? FormularSpeicherfilter(aktuell) : 1;
    QString datei = ui::Presenter::instance().saveFileName(
        this, {QStringLiteral("Formulardatei speichern unter"),
               vorhanden ? aktuell : QDir(FTemplateDir).filePath(QStringLiteral("*.") + FormularStandardendung(filter)),
               qtFilter(FormularSpeicherFilterText)});
    if (datei.isEmpty())
        return false;
    // The ending comes from the present file type: if "a.kvz" is open and the user types "b", the
    // file becomes "b.kvz". It must be there before SpeichernAls, which picks the format by it.
    if (QFileInfo(datei).suffix().isEmpty())
        datei += QLatin1Char('.') + FormularStandardendung(filter);
    if (!SpeichernAls(datei))
        return false;
    // Taken over only after a successful save, so a failed attempt does not move the start folder.
    FTemplateDir = QFileInfo(datei).absolutePath();
    RefreshView();
    return true;
}

// A template without an existing file leaves nothing to replace, so the question is skipped. False
// means cancelled or failed.
bool TfrmZLWPFormularEdit::SpeichernMitFrage()
{
    if (FileName().isEmpty() || !QFileInfo::exists(FileName()))
        return SpeichernUnter();
    const int wahl = ShowChoiceDialog(
        this, QStringLiteral("Ge\u00E4ndertes Formular speichern?"),
        QStringLiteral("Sie k\u00F6nnen das Formular unter dem alten Dateinamen speichern und damit das vorhandene Formular "
                       "durch die ge\u00E4nderte Version ersetzen oder das Formular als neues Formular unter einem eigenen "
                       "Dateinamen speichern (empfohlen).<BR><BR>Wenn die Formulardatei (Dateiendung *.kvz) im "
                       "Formularordner gespeichert wird, erscheint das Formular anschlie\u00DFend automatisch in der "
                       "Formularsammlung des Programms.<br><br>"),
        QStringLiteral("Als neues Formular speichern|Vorhandenes Formular ersetzen|Abbrechen"));
    if (wahl == 1)
        return SpeichernUnter();
    if (wahl == 2)
        return Speichern();
    return false;
}

// Tells the calling command whether it may go on and drop the present document: yes if nothing was
// changed, the save worked or the user declined it. NeuesFormular, Oeffnen and schliessenPruefen
// stop on false.
bool TfrmZLWPFormularEdit::Speicherfrage()
{
    if (!wpt1->isModified())
        return true;
    const int wahl = ShowChoiceDialog(
        this, QStringLiteral("Ge\u00E4ndertes Formular speichern?"),
        QStringLiteral("Sie k\u00F6nnen das Formular unter dem alten Dateinamen speichern und damit das vorhandene Formular "
                       "durch die ge\u00E4nderte Version ersetzen oder das Formular als neues Formular unter einem anderen "
                       "Dateinamen speichern.<BR><BR>(Eigene Formulare sollten Sie grunds\u00E4tzlich unter eigenen "
                       "Dateinamen speichern und nicht die Namen der Musterformulare verwenden.)<BR><BR>Wenn die "
                       "Formulardatei (Dateiendung *.kvz) im Formularordner gespeichert wird, erscheint das Formular "
                       "anschlie\u00DFend automatisch in der Formularsammlung des Programms."),
        QStringLiteral("Als neues Formular speichern|Vorhandenes Formular ersetzen|Nicht speichern|Abbrechen"));
    // A save that was cancelled or failed keeps the edits: the command stops.
    switch (wahl) {
    case 1: return SpeichernUnter();
    case 2: return Speichern();
    // The modified flag stays set here. A second call would therefore ask again, which is why
    // closing the window has to remember that it has already asked.
    case 3: return true;
    default: return false;
    }
}

void TfrmZLWPFormularEdit::NeuesFormular()
{
    if (!Speicherfrage())
        return;
    wpt1->loadData(QByteArray(), wp::Format::Native);
    wpt1->wpDocument().clear();
    // Without the empty name the next save would write the blank template over the file that was
    // open before.
    wpt1->wpDocument().setFileName(QString());
    wpt1->refreshPages();
    // Reset after the steps above, which may themselves count as changes.
    wpt1->setModified(false);
    wpt1->moveCursor(QTextCursor::Start);
    RefreshView();
}

bool TfrmZLWPFormularEdit::Oeffnen()
{
    // The question about the present document comes before the choice of a file, so a cancelled
    // question costs the user no selection.
    if (!Speicherfrage())
        return false;
    const QString datei = ui::Presenter::instance().openFileName(
        this, {QStringLiteral("\u00D6ffnen"),
               FileName().isEmpty() ? FTemplateDir : QFileInfo(FileName()).absolutePath(),
               qtFilter(FormularOeffnenFilterText)});
    if (datei.isEmpty())
        return false;
    // Remembered even if the file then cannot be read, so the next file dialog opens in the folder
    // just visited.
    FTemplateDir = QFileInfo(datei).absolutePath();
    return LadeFormular(datei);
}

bool TfrmZLWPFormularEdit::DateiEinfuegen(const QString &path)
{
    // Read into a document of its own first. If that fails, the template in the editor has not
    // been touched.
    wp::Document anhang;
    QString fehler;
    if (!wp::loadFile(anhang, path, wp::Format::Auto, &fehler)) {
        ShowMessageDialog(this, QStringLiteral("Dokument einf\u00FCgen"),
                          QStringLiteral("Die Datei konnte nicht gelesen werden:<br>") + MsgText(path) +
                              QStringLiteral("<br><br>") + MsgText(fehler),
                          QStringLiteral("W"));
        return false;
    }
    // The content is added to the document itself, not through the editor's cursor, so the pages
    // must be set up again afterwards.
    wpt1->wpDocument().appendSection(anhang);
    wpt1->refreshPages();
    nachEinfuegen();
    return true;
}

// --- inserting

void TfrmZLWPFormularEdit::nachEinfuegen()
{
    // The common end of the editing commands. The modified flag has to be set here by hand,
    // because some of them change the document without typing; a command that leaves this out
    // would let the window close without the question.
    wpt1->setModified(true);
    wpt1->viewport()->update();
    StatusAuffrischen();
}

void TfrmZLWPFormularEdit::TextfeldEinfuegen(const QString &name)
{
    // textCursor() returns a copy. It is handed back after the insertion so that the editor's own
    // cursor follows.
    QTextCursor c = wpt1->textCursor();
    wp::insertTextObject(c, wp::TextObject{name, QString(), QString()});
    wpt1->setTextCursor(c);
    nachEinfuegen();
}

// The remark is inserted as a bookmark named "A_" plus the code: " De " becomes "A_De". A code of
// nothing but blanks changes nothing and gives false.
bool TfrmZLWPFormularEdit::FachanmerkungEinfuegen(const QString &code)
{
    const QString k = code.trimmed();
    if (k.isEmpty())
        return false;
    QTextCursor c = wpt1->textCursor();
    wp::insertBookmark(c, QStringLiteral("A_") + k);
    wpt1->setTextCursor(c);
    nachEinfuegen();
    return true;
}

void TfrmZLWPFormularEdit::TextmarkeEinfuegen(const QString &name)
{
    QTextCursor c = wpt1->textCursor();
    // A bookmark needs a name, so an empty or blank answer falls back to "Feld".
    wp::insertBookmark(c, name.trimmed().isEmpty() ? QStringLiteral("Feld") : name.trimmed());
    wpt1->setTextCursor(c);
    nachEinfuegen();
}

void TfrmZLWPFormularEdit::TextblockAuswahlfeldEinfuegen()
{
    // objektGeklickt compares with exactly this spelling, so both places have to be changed
    // together.
    TextfeldEinfuegen(QStringLiteral("TEXTBLOCKAUSWAHLFELD"));
}

void TfrmZLWPFormularEdit::SeitenwechselEinfuegen()
{
    QTextCursor c = wpt1->textCursor();
    // The new paragraph takes the format of the present one and adds just the page break, so
    // alignment and indents carry over to the next page.
    c.insertBlock(wp::withPageBreakBefore(c.blockFormat()));
    wpt1->setTextCursor(c);
    nachEinfuegen();
}

// Puts a line across the full width with an empty paragraph behind it. The text of the paragraph
// holding the cursor is removed; that paragraph stays, and two follow: the line and one in the
// former format.
void InsertHorizontalLine(wp::Editor &editor)
{
    QTextCursor c = editor.textCursor();
    // The removal and both insertions form one step, so a single undo takes them back together.
    c.beginEditBlock();
    c.clearSelection();
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    QTextBlockFormat absatz = c.blockFormat();
    // The cursor may already stand in a line paragraph. Without clearing the property the
    // paragraph behind the new line would draw a line as well.
    absatz.clearProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
    QTextBlockFormat linie = absatz;
    // The line starts at the margin even if the surrounding text is indented.
    linie.setIndent(0);
    linie.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    c.insertBlock(linie);
    c.insertBlock(absatz);
    c.endEditBlock();
    editor.setTextCursor(c);
    // This function also serves editors outside this window and cannot rely on nachEinfuegen, so
    // it sets the flag itself.
    editor.setModified(true);
}

void TfrmZLWPFormularEdit::LinieEinfuegen()
{
    InsertHorizontalLine(*wpt1);
    nachEinfuegen();
}

void EditLetterhead(QWidget *owner)
{
    // Opens nothing unless the program object exists and CheckPWAdmin agrees; the call then ends
    // without a message from here.
    if (!gProg || !gProg->CheckPWAdmin())
        return;
    TfrmWPTextBriefkopf window(owner);
    if (owner)
        window.move(owner->frameGeometry().topLeft() + QPoint(20, 20));
    window.execute();
}

void EditDocumentTemplates(QWidget *owner, const QString &subfolder, bool wait)
{
    // The steps depend on one another: administrator check, folder, write access, choice of a
    // file, editor. The first one that fails ends the call.
    if (!gProg || !gProg->CheckPWAdmin())
        return;
    // TemplateDir() and the subfolder are joined without a separator between them, so one of the
    // two has to bring it along.
    const QString ordner = gProg->TemplateDir() + subfolder + QLatin1Char('/');
    // A school without document templates yet starts with an empty folder; a folder that
    // cannot be made is said by the write check.
    ForceDirectoriesSafe(ordner);
    if (!CheckWriteAccess(ordner, true))
        return;
    TfrmWPTextFormularsammlung chooser(owner);
    chooser.Directory = ordner;
    chooser.FileExtension = QStringLiteral("wdv");
    chooser.cbFormularkopf->setVisible(false);
    // A chosen file may have disappeared since the list was read, so it is tested before the
    // editor is started.
    if (!chooser.execute() || !QFileInfo::exists(chooser.FileName))
        return;
    // The notice covers only the building of the window and has to be gone before execute, which
    // does not return until the window is closed.
    if (wait)
        gProg->ShowWaitInfo(QStringLiteral("Formulareditor wird gestartet."));
    TfrmZLWPFormularEdit editor(owner);
    if (wait)
        gProg->HideWaitInfo();
    // Passing the folder makes later file dialogs of this editor start among the document
    // templates and not in the general template folder.
    editor.execute(chooser.FileName, ordner);
}

void TfrmZLWPFormularEdit::FormatierungEntfernen()
{
    QTextCursor c = wpt1->textCursor();
    c.beginEditBlock();
    // A second cursor covers the paragraph, so that c keeps the user's selection for the second
    // pass.
    QTextCursor absatz = c;
    absatz.movePosition(QTextCursor::StartOfBlock);
    absatz.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    // Field and object markers keep their own formats.
    auto loeschen = [](QTextCursor sel) {
        // The end is read once: changing formats does not alter the number of characters, so it
        // stays right during the loop.
        const int ende = sel.selectionEnd();
        for (int pos = sel.selectionStart(); pos < ende; ++pos) {
            QTextCursor z(sel.document());
            z.setPosition(pos);
            // Each character is selected on its own, since charFormat() describes only one
            // character: a selection from 4 to 7 is done in the steps 4, 5 and 6. A single pass
            // over the range could not leave out the markers in between.
            z.setPosition(pos + 1, QTextCursor::KeepAnchor);
            if (z.charFormat().objectType() != QTextFormat::NoObject)
                continue;
            // setCharFormat replaces the format completely; merging an empty format would change
            // nothing.
            z.setCharFormat(QTextCharFormat());
        }
    };
    // The paragraph of the cursor is always cleared in full, even if only a word of it is marked.
    // The second pass matters for selections that reach into other paragraphs.
    loeschen(absatz);
    if (c.hasSelection())
        loeschen(c);
    c.endEditBlock();
    nachEinfuegen();
}

// Replaces the code word before the cursor by its text module and returns true if it did; the key
// handler then drops the "#". In "Er ist SV" with the cursor at 9 the search goes back to 7 and
// finds "SV".
bool TfrmZLWPFormularEdit::Kurzcode()
{
    if (!gTextbausteine)
        return false;
    QTextCursor c = wpt1->textCursor();
    // Works on a copy, so without a match the editor's cursor and selection stay as they were.
    c.clearSelection();
    const QTextBlock block = c.block();
    const QString zeile = block.text();
    const int ende = c.position() - block.position();
    int anfang = ende;
    // The search stays inside the paragraph: it ends at offset 0 at the latest, or behind the
    // nearest word border.
    while (anfang > 0 && !wortgrenze(zeile.at(anfang - 1)))
        --anfang;
    const QString wort = zeile.mid(anfang, ende - anfang);
    // Empty when "#" is typed at the start of a paragraph or right after a border, such as a
    // blank.
    if (wort.isEmpty())
        return false;
    const QString text = gTextbausteine->GetTBFromCode(wort);
    // Without a module of that code the word stays and "#" is typed as it is.
    if (text.isEmpty())
        return false;
    // Offsets in the paragraph are turned back into document positions. The word is selected so
    // that the inserted text takes its place.
    c.setPosition(block.position() + anfang);
    c.setPosition(block.position() + ende, QTextCursor::KeepAnchor);
    wpt1->setTextCursor(c);
    if (!wpt1->insertText(text))
        return false;
    nachEinfuegen();
    return true;
}

bool TfrmZLWPFormularEdit::MarkierungAlsTextbaustein(bool formatiert)
{
    if (!gTextbausteine)
        return false;
    // No value means there is nothing to store, and the dialog for the new module is then not
    // opened.
    const std::optional<QString> text =
        TBTextAusAuswahl(this, QStringLiteral("Text als Textbaustein speichern"), *wpt1, formatiert);
    return text && gTextbausteine->DLGTBNewFromText(QString(), *text, QString(), 0, false, this);
}

void TfrmZLWPFormularEdit::Notentabelle()
{
    if (ShowNotentabelleInsert(this, *wpt1))
        nachEinfuegen();
}

void TfrmZLWPFormularEdit::Ankreuztabelle()
{
    // Tables go in from inside the dialog, any number of times.
    const QByteArray vorher = wp::save(wpt1->wpDocument());
    ShowTabelleAnkreuzfelder(this, *wpt1);
    // The saved forms before and after are compared, because the dialog hands back no result here.
    // Opening and closing it without an insertion leaves them equal, so the document does not
    // count as changed.
    if (wp::save(wpt1->wpDocument()) != vorher)
        nachEinfuegen();
}

void TfrmZLWPFormularEdit::Vorschau()
{
    TfrmPreviewZeugnis preview(this);
    // Hands over the present content of the editor in its saved form, so changes not yet written
    // to a file show up and the preview does not work on the editor's own document.
    preview.ExecuteLeerformular(QString(), QString(), QString::fromUtf8(wp::save(wpt1->wpDocument())));
}

void TfrmZLWPFormularEdit::objektGeklickt(const wp::ObjectRef &ref, Qt::MouseButton button)
{
    // The right button belongs to the context menu, and in a read-only editor a click must not
    // change any field.
    if (button == Qt::RightButton || wpt1->isReadOnly())
        return;
    static const QStringList boxen = {QStringLiteral("ANKREUZFELD"), QStringLiteral("FORMCHECKBOX")};
    if (boxen.contains(ref.object.name, Qt::CaseInsensitive)) {
        // The new state is stored in the object's parameter, which does not change the text
        // itself. Marking the one character as dirty makes the layout draw the box again.
        wp::setObjectParameter(ref, AnkreuzfeldUmschalten(ref.object.name, ref.object.parameter));
        ref.text->markContentsDirty(ref.position, 1);
        nachEinfuegen();
        return;
    }
    // Unlike the check boxes, this name is compared exactly. An empty text means nothing was
    // chosen, and the field is left as it is.
    if (ref.object.name == u"TEXTBLOCKAUSWAHLFELD" && gTextbausteine) {
        const QString text = TBAuswahlfeldWaehlen(*wpt1, ref);
        if (!text.isEmpty() && wpt1->insertText(text))
            nachEinfuegen();
    }
}

// --- palettes

void TfrmZLWPFormularEdit::palettenSchliessen()
{
    FPaletten.schliessen();
}

void TfrmZLWPFormularEdit::ShowDatenfeld()
{
    FPaletten.datenfeld(this, wpt1)->zeigen();
}

void TfrmZLWPFormularEdit::ShowFormularfeld()
{
    // The palettes are closed first, so the one for form fields does not open beside another.
    palettenSchliessen();
    wp::ViewMarks m = wpt1->viewMarks();
    // Field marks are switched on for the case that they were hidden; otherwise the user would not
    // see the fields just inserted.
    m.fields = true;
    wpt1->setViewMarks(m);
    TfrmWPFormularfeld *palette = FPaletten.formularfeld(this, wpt1);
    // The names go in before the palette shows. They come from Vorbereiten, or from whoever filled
    // the list before it.
    palette->SetNamen(slFormularfelder);
    palette->zeigen();
}

void TfrmZLWPFormularEdit::ShowAnkreuzfeld()
{
    FPaletten.ankreuzfeld(this, wpt1)->zeigen();
}

// --- painting and closing

void TfrmZLWPFormularEdit::Seitenmaler(const wp::PagePaintInfo &info) const
{
    // Made anew for each page, so nothing carries over from one to the next. Pictures are sought
    // relative to the template's folder; a template not yet saved has none.
    TFormularSeitenmaler maler;
    maler.Dokumentordner = FileName().isEmpty() ? QString() : QFileInfo(FileName()).absolutePath();
    maler.Bilderordner = bilderordner();
    maler.paint(info);
}

bool TfrmZLWPFormularEdit::schliessenPruefen()
{
    // Closed before the question, but deleted only after the user has agreed. If the closing is
    // cancelled, editing goes on and the palettes can be opened again.
    palettenSchliessen();
    if (!Speicherfrage())
        return false;
    FPaletten.loeschen();
    return true;
}

void TfrmZLWPFormularEdit::done(int result)
{
    // accept() and reject() both end here. Returning without calling the base class keeps the
    // window open, for instance when the user cancels the question.
    if (!FSchliessenGeprueft && !schliessenPruefen())
        return;
    // Reset so that a window shown again asks anew.
    FSchliessenGeprueft = false;
    QDialog::done(result);
}

void TfrmZLWPFormularEdit::closeEvent(QCloseEvent *event)
{
    // The closing is refused while a save was cancelled or failed, so no changes are lost.
    if (!schliessenPruefen()) {
        event->ignore();
        return;
    }
    // The base class calls reject() from its closeEvent, which leads back to done. Without this
    // flag the question would come a second time after "Nicht speichern", since the document is
    // then still marked as changed.
    FSchliessenGeprueft = true;
    QDialog::closeEvent(event);
    // Cleared here as well, because the base class does not reach done in every case, for example
    // when the dialog is not visible.
    FSchliessenGeprueft = false;
}
