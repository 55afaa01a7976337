/*
 * Builds a table of text rows with clickable check-box columns as a word-processor document, and
 * runs the three-page dialog that sets it up, previews it and inserts it into a template. Values
 * flow from the widgets and the grid through Einstellungen and Daten into AnkreuztabelleBauen,
 * which fills the preview editor; inserting copies that preview into the target, not the settings.
 * The preview's modified flag is the shared state to watch: unmodified means it can be rebuilt
 * from the widgets, modified means it holds hand changes and is taken as it stands. Vorbereiten
 * has to run before the dialog is shown, because it sets the target editor and loads the stored
 * settings, which done writes back on closing.
 */
#include "reportcards/fZLWPTTabelleAnkreuzfelder.h"

#include "core/ZLDialogParts.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Dialogs.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Objects.h"
#include "platform/wp/Tables.h"
#include "records/ZLWPT.h"
#include "records/fZLWPTDialoge.h"
#include "reportcards/ZLDruckregeln.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/ZLZeugnisFenster.h"
#include "reportcards/fZLWPTNotentabelleInsert.h"
#include "reportcards/fWPFeldPaletten.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextTable>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Category of every "AKF-" option read in Vorbereiten and written in EinstellungenSpeichern. With
// a changed value the settings stored so far would no longer be found.
const QString kKategorie = QStringLiteral("HM-TabelleAKF");

// Centimetres to layout units at 96 per inch: a twip is 1/1440 inch, so 15 twips make one unit.
// 2.54 cm are 1440 twips and give 96 units.
qreal px(double cm)
{
    return CmToTwips(cm) / 15.0;
}

// Family and size come separately so that callers can put in fallback values first; from stil only
// bold, italic and underline are taken. Weights other than bold become normal.
QTextCharFormat schrift(const QString &familie, double groesse, const QFont &stil)
{
    QTextCharFormat f;
    f.setFontFamilies({familie});
    f.setFontPointSize(groesse);
    f.setFontWeight(stil.bold() ? QFont::Bold : QFont::Normal);
    f.setFontItalic(stil.italic());
    f.setFontUnderline(stil.underline());
    return f;
}

// A column title wraps between its words only: the font gets smaller until its
// longest word fits the column (a narrow column would otherwise cut "meistens").
QTextCharFormat spaltentitelSchrift(QTextCharFormat format, const QString &titel, qreal spaltenbreite)
{
    // fontPointSize is 0 when the format sets no size; 9 then stands in, so the calculation below
    // has a real starting size.
    const double punkte = format.fontPointSize() > 0 ? format.fontPointSize() : 9;
    QFont messfont = format.font();
    // Measured once at 100 pixels, widths can be scaled to whatever size is needed, without
    // rounding errors of a small font.
    messfont.setPixelSize(100);
    const QFontMetricsF fm(messfont);
    qreal laengstes = 0;
    // A title without words leaves the longest width at 0, and the format is returned unchanged.
    for (const QString &wort : titel.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        laengstes = qMax(laengstes, fm.horizontalAdvance(wort));
    // Width of the longest word at `punkte` in layout units (96 per inch).
    const qreal breite = laengstes / 100.0 * punkte * 96.0 / 72.0;
    // Eight percent of the column stay free, so a word that just fits does not touch the cell's
    // edges.
    const qreal platz = spaltenbreite * 0.92;
    // The size shrinks in proportion and is rounded down to half points, since rounding up could
    // make the word too wide again. Example: a word 500 wide at 100 pixels needs 60 units at 9 pt;
    // a column of 50 units offers 46, so 9 * 46 / 60 = 6.9 becomes 6.5 pt. Below 5 pt it does not
    // go, even if the word is still too wide.
    if (breite > platz && breite > 0)
        format.setFontPointSize(qMax(5.0, std::floor(punkte * platz / breite * 2) / 2));
    return format;
}

QString familie(const QFont &f, const char *vorgabe)
{
    return f.family().isEmpty() ? QString::fromLatin1(vorgabe) : f.family();
}

// pointSizeF is -1 for a font whose size was set in pixels; such a font gets the default size
// instead of an invalid one.
double groesse(const QFont &f, double vorgabe)
{
    return f.pointSizeF() >= 1 ? f.pointSizeF() : vorgabe;
}

// Frames a single cell on all four sides. The table itself is built without a border, so the lines
// seen in it come from here.
void alleRahmen(QTextTableCellFormat &f)
{
    f.setBorder(1);
    f.setBorderBrush(QBrush(Qt::black));
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
}

} // namespace

// Brings the name typed in to the form stored at the table: "Sozial" becomes "AKTB_Sozial", while
// "AKTB_Sozial" stays as it is. The comparison is case-sensitive. Blank input gives an empty
// string, which Einfuegen treats as a missing name. VorschauFuerEinfuegen finds the table again by
// this prefix, so both places have to change together.
QString AnkreuztabellenName(const QString &eingabe)
{
    const QString name = eingabe.trimmed();
    if (name.isEmpty())
        return QString();
    return name.startsWith(QLatin1String("AKTB_")) ? name : QStringLiteral("AKTB_") + name;
}

// Returns the message for the user, or an empty string when nothing stands against inserting. The
// width is checked first; the check for a duplicate name needs both a target document and a name
// and is left out otherwise.
QString AnkreuztabellePruefen(const TAnkreuztabelleEinstellungen &e, const wp::Document *ziel, const QString &name)
{
    if (e.Textbreite() <= 0)
        return QStringLiteral("Die Ankreuzspalten sind zusammen so breit wie die Tabelle oder breiter. Bitte die "
                              "Gesamtbreite vergr\u00F6\u00DFern oder die Spaltenbreite verkleinern.");
    if (ziel && !name.isEmpty() && !wp::tablesNamed(*ziel, name).isEmpty())
        return QStringLiteral("Das Dokument enth\u00E4lt bereits eine Tabelle mit dem Namen ") + name +
               QStringLiteral(". Jede Ankreuztabelle muss einen eindeutigen Namen erhalten.");
    return QString();
}

// Replaces the whole content of doc: styles, optional heading, table with one header row and one
// text column besides the check columns, then a closing paragraph and the optional field. It does
// not check the settings itself, since the preview is also built from values that
// AnkreuztabellePruefen would refuse, so out-of-range values are clamped on the way.
void AnkreuztabelleBauen(wp::Document &doc, const TAnkreuztabelleEinstellungen &e, const TAnkreuztabelleDaten &d,
                         const QString &name)
{
    doc.clear();
    QFont akfFont(QStringLiteral("Courier New"), e.SymbolGroesse);
    akfFont.setBold(true);
    // The four paragraph styles of the table.
    const QList<std::pair<QString, QTextCharFormat>> stile = {
        {QStringLiteral("AKFTitel"), schrift(familie(e.FontTitel, "Arial"), groesse(e.FontTitel, 9), e.FontTitel)},
        {QStringLiteral("AKFTitelFeld"), schrift(familie(e.FontTitel, "Arial"), 8, QFont())},
        {QStringLiteral("AKFFeld"), schrift(familie(akfFont, "Courier New"), groesse(akfFont, 13), akfFont)},
        {QStringLiteral("AKFText"), schrift(familie(e.FontText, "Arial"), groesse(e.FontText, 9), e.FontText)},
    };
    // The styles have to be in the document before applyStyle refers to them by name in the cells.
    for (const auto &[n, f] : stile) {
        wp::Style s;
        s.name = n;
        s.charFormat = f;
        doc.setStyle(s);
    }
    QTextCursor c(doc.body());
    // The list is also used by position below, 0 for the title's format and 3 for the text's, so
    // its order must stay.
    const QTextCharFormat text = stile.at(3).second;
    // The heading takes the family of the text font, but 12 pt bold. The new block after it resets
    // the bottom margin and gives the table a place of its own below the heading.
    if (!e.Ueberschrift.isEmpty()) {
        QTextCharFormat h = text;
        h.setFontPointSize(12);
        h.setFontWeight(QFont::Bold);
        QTextBlockFormat b;
        b.setBottomMargin(px(0.1));
        c.setBlockFormat(b);
        c.insertText(e.Ueberschrift, h);
        c.insertBlock(QTextBlockFormat(), text);
    }

    // One column more than the check columns, for the text on the left; three check columns give
    // four table columns.
    const int spalten = qMax(1, e.Spalten) + 1;
    // The text column takes what the check columns leave of the total width. It can be negative
    // while the user is still changing values, hence the lower bound of 0.
    QList<QTextLength> breiten{QTextLength(QTextLength::FixedLength, px(qMax(0.0, e.Textbreite())))};
    for (int i = 1; i < spalten; ++i)
        breiten << QTextLength(QTextLength::FixedLength, px(e.BreiteAKF));
    QTextTableFormat tf;
    tf.setWidth(QTextLength(QTextLength::FixedLength, px(e.Breite)));
    tf.setColumnWidthConstraints(breiten);
    tf.setBorder(0);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    tf.setCellSpacing(0);
    tf.setCellPadding(0);
    // Collapsed borders let neighbouring framed cells share one line instead of showing two side
    // by side.
    tf.setBorderCollapse(true);
    // Row 0 is the header, so table row r shows entry r - 1 of the data.
    QTextTable *t = c.insertTable(qMax(1, e.Zeilen) + 1, spalten, tf);
    wp::setTableName(t, name);

    // The index comes from a combo box, which reports -1 without a selection; bounding it keeps
    // the access inside the symbol list.
    const TAnkreuzSymbol &symbol = AnkreuzfeldSymbole().at(qBound(0, e.Symbol, int(AnkreuzfeldSymbole().size()) - 1));
    const bool checkBox = QLatin1String(symbol.Objekt) == QLatin1String("FORMCHECKBOX");
    for (int r = 0; r < t->rows(); ++r) {
        const bool kopf = r == 0;
        const double hoehe = kopf ? e.ZeilenhoeheTitel : e.Zeilenhoehe;
        // A height of 0 sets none, and the row then follows its content.
        if (hoehe > 0)
            wp::setRowHeight(t, r, CmToTwips(hoehe), kopf ? e.FesteHoeheTitel : true);
        for (int col = 0; col < spalten; ++col) {
            QTextTableCell zelle = t->cellAt(r, col);
            QTextTableCellFormat cf = zelle.format().toTableCellFormat();
            // Rotated titles have different lengths; aligned at the bottom they all start right
            // above their column.
            cf.setVerticalAlignment(kopf && col > 0 && e.Gedreht ? QTextCharFormat::AlignBottom : QTextCharFormat::AlignMiddle);
            if (col == 0)
                cf.setLeftPadding(px(0.1));
            // Three separate settings decide on the frame: one for the title cell, one for the
            // texts below it, and one for the check columns including their header cells.
            if ((col == 0 && kopf && e.RahmenTitel) || (col == 0 && !kopf && e.RahmenText) || (col > 0 && e.RahmenAKF))
                alleRahmen(cf);
            if (kopf && col > 0 && e.Schattierung > 0)
                cf.setBackground(wp::shadingGrey(e.Schattierung));
            // cf is a copy of the cell's format, so padding, frame and shading take effect only
            // when it is set back.
            zelle.setFormat(cf);
            QTextCursor z = zelle.firstCursorPosition();
            QTextBlockFormat bf;
            bf.setAlignment(col == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
            bf.setTopMargin(0);
            bf.setBottomMargin(0);
            // Partner of the tab character appended to the row text below: the right tab stop at
            // the text column's width lets that tab run to the column's end.
            if (col == 0 && !kopf && e.FuellenTab)
                bf.setTabPositions({QTextOption::Tab(px(e.Textbreite()), QTextOption::RightTab)});
            z.setBlockFormat(bf);
            if (kopf) {
                if (col == 0) {
                    doc.applyStyle(z, QStringLiteral("AKFTitel"));
                    z.insertText(d.Titel, stile.at(0).second);
                } else {
                    doc.applyStyle(z, QStringLiteral("AKFTitelFeld"));
                    // value gives an empty title when there are fewer titles than columns, so the
                    // data need not match the column count. The same holds for the row texts
                    // below.
                    const QString titel = d.Spaltentitel.value(col - 1);
                    // Only horizontal titles are fitted to the column width; a rotated one runs
                    // upwards, where the column width does not limit its length.
                    if (e.Gedreht)
                        wp::insertRotatedText(z, titel, 90);
                    else
                        z.insertText(titel, spaltentitelSchrift(stile.at(0).second, titel, px(e.BreiteAKF)));
                }
                continue;
            }
            if (col == 0) {
                doc.applyStyle(z, QStringLiteral("AKFText"));
                z.insertText(d.Zeilen.value(r - 1) + (e.FuellenTab ? QStringLiteral("\t") : QString()), text);
            } else {
                doc.applyStyle(z, QStringLiteral("AKFFeld"));
                // Each check cell holds one text object that starts with the parameter "false".
                // The dialog's click handler recognises it by its name and switches this
                // parameter.
                wp::TextObject o;
                o.name = QString::fromLatin1(symbol.Objekt);
                // The form check box gets a fixed source, while the other symbols bring their own
                // from the symbol list.
                o.source = checkBox ? QStringLiteral("_Check") : QString::fromUtf8(symbol.Quelle);
                o.parameter = QStringLiteral("false");
                wp::insertTextObject(z, o);
            }
        }
    }
    // The last cursor position of the table still lies in its last cell; moving to the end of the
    // document leaves the table, so the next block is inserted below it and not into the cell.
    c = t->lastCursorPosition();
    c.movePosition(QTextCursor::End);
    c.insertBlock(QTextBlockFormat(), text);
    // The field goes into a paragraph of its own with a little space above. A name of blanks only
    // counts as none.
    if (!e.Zusatztextfeld.trimmed().isEmpty()) {
        QTextBlockFormat b;
        b.setTopMargin(px(0.1));
        c.insertBlock(b, text);
        wp::insertField(c, e.Zusatztextfeld.trimmed(), QString(), wp::FieldKind::Edit);
    }
    // Building counts as a change to the document; clearing the flag last leaves it for changes
    // made afterwards.
    doc.setModified(false);
}

// Turns pasted lines into title and rows: "Verhalten\r\nhilft\r\nteilt\r\n" gives the title
// "Verhalten" and the rows "hilft" and "teilt". Empty lines at the end are dropped, those in
// between stay as empty rows. With fewer than two lines left it returns false and d is unchanged;
// the column titles in d are not touched in either case.
bool AnkreuztabelleZeilenAusText(const QString &text, TAnkreuztabelleDaten &d)
{
    // replace works in place, so it runs on a copy of the constant text.
    QStringList zeilen = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    while (!zeilen.isEmpty() && zeilen.last().isEmpty())
        zeilen.removeLast();
    if (zeilen.size() <= 1)
        return false;
    d.Titel = zeilen.takeFirst();
    d.Zeilen = zeilen;
    return true;
}

// --- the dialog

TfrmZLWPTTabelleAnkreuzfelder::TfrmZLWPTTabelleAnkreuzfelder(QWidget *parent) : QDialog(parent)
{
    // The constructor only creates and connects the widgets; their values come from Vorbereiten,
    // as the target editor and the stored settings are needed for them.
    setObjectName(QStringLiteral("frmZLWPTTabelleAnkreuzfelder"));
    setWindowTitle(QStringLiteral("Hilfsmittel - Tabelle mit Ankreuzfeldern erstellen"));
    resize(860, 640);
    pgc = new QTabWidget(this);
    pgc->setObjectName(QStringLiteral("pgc"));

    auto *tbsEinstellungen = new QWidget;
    tbsEinstellungen->setObjectName(QStringLiteral("tbsEinstellungen"));
    auto *form = new QFormLayout(tbsEinstellungen);
    // These helpers create a widget and add its row to the form at once, so the order of the calls
    // below is the order on the page. The object name serves to find the widget from outside; the
    // range also clamps stored values when they are loaded.
    auto zahl = [&](const char *name, const QString &label, int von, int bis) {
        auto *s = new QSpinBox(tbsEinstellungen);
        s->setObjectName(QLatin1String(name));
        s->setRange(von, bis);
        form->addRow(label, s);
        return s;
    };
    auto cm = [&](const char *name, const QString &label) {
        auto *s = new QDoubleSpinBox(tbsEinstellungen);
        s->setObjectName(QLatin1String(name));
        s->setRange(0, 40);
        s->setSingleStep(0.1);
        form->addRow(label, s);
        return s;
    };
    auto box = [&](const char *name, const QString &text) {
        auto *b = new QCheckBox(text, tbsEinstellungen);
        b->setObjectName(QLatin1String(name));
        form->addRow(QString(), b);
        return b;
    };
    eAnzahlZeilen = zahl("eAnzahlZeilen", QStringLiteral("Anzahl Zeilen"), 1, 200);
    eAnzahlSpalten = zahl("eAnzahlSpalten", QStringLiteral("Anzahl Spalten mit Ankreuzfeldern"), 1, 8);
    eWidthTabelle = cm("eWidthTabelle", QStringLiteral("Gesamtbreite Tabelle (cm)"));
    eWidthNoten = cm("eWidthNoten", QStringLiteral("Spaltenbreite Ankreuzfeld (cm)"));
    eHeightZeile = cm("eHeightZeile", QStringLiteral("Zeilenh\u00F6he (cm)"));
    eHeightZeileHeader = cm("eHeightZeileHeader", QStringLiteral("Zeilenh\u00F6he Titelzeile (cm)"));
    cbFormatAKF = new QComboBox(tbsEinstellungen);
    cbFormatAKF->setObjectName(QStringLiteral("cbFormatAKF"));
    // The entries follow the order of AnkreuzfeldSymbole, because the selected index is stored and
    // later used as the index into that list.
    for (const TAnkreuzSymbol &s : AnkreuzfeldSymbole())
        cbFormatAKF->addItem(QString::fromUtf8(s.Eintrag));
    form->addRow(QStringLiteral("Ankreuz-Symbol"), cbFormatAKF);
    eSizeCheckbox = zahl("eSizeCheckbox", QStringLiteral("Schriftgr\u00F6\u00DFe Ankreuz-Symbol"), 8, 40);
    eShadingAKFTitel = zahl("eShadingAKFTitel", QStringLiteral("Titelzeile Ankreuzfelder Hintergrund\n(Schattierung in %)"), 0, 50);
    eRahmenTextSpalte = box("eRahmenTextSpalte", QStringLiteral(" Rahmen um Textfelder"));
    eRahmenAnkreuzSpalten = box("eRahmenAnkreuzSpalten", QStringLiteral(" Rahmen um Ankreuzfelder"));
    eRahmenTitel = box("eRahmenTitel", QStringLiteral(" Rahmen um Titel (1. Tabellen-Zelle)"));
    eFixedRowHeight = box("eFixedRowHeight", QStringLiteral(" Feste Zeilenh\u00F6he"));
    eFixedRowHeightHeader = box("eFixedRowHeightHeader", QStringLiteral(" Feste Zeilenh\u00F6he Titel (1. Tabellen-Zeile)"));
    eFachFillTab = box("eFachFillTab", QStringLiteral(" Textfelder mit Tab-Zeichen auff\u00FCllen"));
    eTitelzeileRotate = box("eTitelzeileRotate", QStringLiteral(" Titel der Ankreuzspalten 90 Grad gedreht"));
    // Einstellungen reads the chosen font from the member passed here; the label only shows it.
    lbFontTitel = ZLSchriftZeile(form, QStringLiteral("Schriftart Titelzeile"), &FFontTitel, QStringLiteral("FontTitel"),
                                 tbsEinstellungen);
    lbFontText = ZLSchriftZeile(form, QStringLiteral("Schriftart Text"), &FFontText, QStringLiteral("FontText"), tbsEinstellungen);

    auto *tbsDaten = new QWidget;
    tbsDaten->setObjectName(QStringLiteral("tbsDaten"));
    auto *l2 = new QVBoxLayout(tbsDaten);
    eUeberschrift = new QLineEdit(tbsDaten);
    eUeberschrift->setObjectName(QStringLiteral("eUeberschrift"));
    sgDaten = new QTableWidget(tbsDaten);
    sgDaten->setObjectName(QStringLiteral("sgDaten"));
    // With this policy the grid does not open a menu itself but emits customContextMenuRequested,
    // which is connected at the end of the constructor.
    sgDaten->setContextMenuPolicy(Qt::CustomContextMenu);
    eZusatztextfeld = new QLineEdit(tbsDaten);
    eZusatztextfeld->setObjectName(QStringLiteral("eZusatztextfeld"));
    // The grid's tools: its context menu and the tools button beside it.
    pmnuTools = new QMenu(this);
    pmnuTools->setObjectName(QStringLiteral("pmnuTools"));
    auto *btTools = ZLButton(QStringLiteral("Werkzeuge"), QStringLiteral("btTools"), tbsDaten);
    btTools->setMenu(pmnuTools);
    l2->addWidget(new QLabel(QStringLiteral("\u00DCberschrift"), tbsDaten));
    auto *kopf = new QHBoxLayout;
    kopf->addWidget(eUeberschrift, 1);
    kopf->addWidget(btTools);
    l2->addLayout(kopf);
    l2->addWidget(sgDaten, 1);
    l2->addWidget(new QLabel(QStringLiteral("Zusatzformularfeld zur Eingabe von Textbemerkungen unter Tabelle (Feldname)"), tbsDaten));
    l2->addWidget(eZusatztextfeld);

    auto *tbsVorschau = new QWidget;
    tbsVorschau->setObjectName(QStringLiteral("tbsVorschau"));
    auto *l3 = new QVBoxLayout(tbsVorschau);
    wptResult = new wp::Editor(tbsVorschau);
    wptResult->setObjectName(QStringLiteral("wptResult"));
    wp::ViewMarks marks;
    marks.fields = true;
    wptResult->setViewMarks(marks);
    // The hint is drawn over the page and is not part of the document, so it is neither inserted
    // nor printed.
    ZeugnisAnsicht(*wptResult, [](const wp::PagePaintInfo &info) {
        if (!info.isScreen())
            return;
        QPainter &p = *info.painter;
        QFont f(QStringLiteral("Arial"));
        // A font's pixel size has to be above 0, which the conversion may miss at a very small
        // zoom.
        f.setPixelSize(qMax(1, info.y(0.4)));
        p.save();
        p.setFont(f);
        p.setPen(Qt::blue);
        p.drawText(QPoint(info.pageRect.left() + info.x(0.2), info.pageRect.top() + info.y(0.4)),
                   QStringLiteral("Ankreuzspalten k\u00F6nnen Sie mit der Maus anklicken"));
        p.restore();
    });
    // A click on a check box in the preview toggles it. The right button is left out, as it opens
    // the preview's menu.
    connect(wptResult, &wp::Editor::objectClicked, this, [this](const wp::ObjectRef &ref, Qt::MouseButton button) {
        if (button == Qt::RightButton)
            return;
        if (ref.object.name == u"ANKREUZFELD" || ref.object.name == u"FORMCHECKBOX" || ref.object.name == u"CHECKBOX") {
            wp::setObjectParameter(ref, AnkreuzfeldUmschalten(ref.object.name, ref.object.parameter));
            // The object is a single character in the text; marking just that position as dirty
            // has it laid out and drawn anew with its changed parameter.
            ref.text->markContentsDirty(ref.position, 1);
            // Without this mark, inserting would rebuild the preview and lose the ticks just set.
            wptResult->setModified(true);
            wptResult->viewport()->update();
        }
    });
    // Needs wptResult to exist already, because the menu's actions refer to it.
    VorschauMenueBauen();
    eTabellenName = new QLineEdit(tbsVorschau);
    eTabellenName->setObjectName(QStringLiteral("eTabellenName"));
    auto *nameZeile = new QHBoxLayout;
    nameZeile->addWidget(new QLabel(QStringLiteral("Tabellenname (K\u00FCrzel)"), tbsVorschau));
    nameZeile->addWidget(eTabellenName, 1);
    l3->addWidget(wptResult, 1);
    l3->addLayout(nameZeile);

    // The order of the pages matters: the button logic below takes index 2 for the preview.
    pgc->addTab(tbsEinstellungen, QStringLiteral("1. Tabelleneigenschaften"));
    pgc->addTab(tbsDaten, QStringLiteral("2. Daten"));
    pgc->addTab(tbsVorschau, QStringLiteral("3. Vorschau"));

    btTextbaustein = ZLButton(QStringLiteral(" Als Textbaustein speichern"), QStringLiteral("btTextbaustein"), this);
    btEinfuegen = ZLButton(QStringLiteral("Einf\u00FCgen"), QStringLiteral("btEinfuegen"), this);
    btSchliessen = ZLButton(QStringLiteral("Schlie\u00DFen"), QStringLiteral("btSchliessen"), this);
    auto *unten = new QHBoxLayout;
    unten->addWidget(btTextbaustein);
    unten->addStretch();
    unten->addWidget(btEinfuegen);
    unten->addWidget(btSchliessen);
    auto *l = new QVBoxLayout(this);
    l->addWidget(pgc, 1);
    l->addLayout(unten);

    auto knoepfe = [this] {
        const bool vorschau = pgc->currentIndex() == 2;
        btEinfuegen->setVisible(vorschau);
        btTextbaustein->setVisible(vorschau);
    };
    // Each change of page rebuilds the preview from the current settings and data, which also
    // clears its modified flag. Changes made by hand therefore last only while the preview page
    // stays open.
    connect(pgc, &QTabWidget::currentChanged, this, [this, knoepfe] {
        VorschauBauen();
        knoepfe();
    });
    // The first page became current before the signal was connected, so the buttons have to be set
    // once by hand.
    knoepfe();
    connect(btEinfuegen, &QPushButton::clicked, this, [this] { Einfuegen(); });
    connect(btTextbaustein, &QPushButton::clicked, this, [this] { AlsTextbaustein(); });
    connect(btSchliessen, &QPushButton::clicked, this, &QDialog::accept);
    // The grid has one row more than the table has texts, for the titles: 5 rows give 6 grid rows.
    // SetDaten then writes every cell anew, which gives added rows their number, colour and edit
    // flags.
    connect(eAnzahlZeilen, &QSpinBox::valueChanged, this, [this](int n) {
        const TAnkreuztabelleDaten d = Daten();
        sgDaten->setRowCount(n + 1);
        SetDaten(d);
    });
    // Two grid columns come on top of the check columns: the row number and the text. 3 check
    // columns give 5 grid columns.
    connect(eAnzahlSpalten, &QSpinBox::valueChanged, this, [this](int n) {
        const TAnkreuztabelleDaten d = Daten();
        sgDaten->setColumnCount(n + 2);
        SetDaten(d);
    });
    pmnuTools->addAction(QStringLiteral("Zeile einf\u00FCgen"), this, [this] {
        const int r = sgDaten->currentRow();
        // Row 0 holds the titles, so nothing is inserted above it; without a current cell
        // currentRow is -1 and nothing happens either.
        if (r >= 1) {
            sgDaten->insertRow(r);
            // The grid already has its new row. Without the blocker the spin box would call its
            // handler, which would resize and refill the grid a second time.
            const QSignalBlocker b(eAnzahlZeilen);
            eAnzahlZeilen->setValue(sgDaten->rowCount() - 1);
            // Writing the data back onto itself renumbers the first column and gives the new row
            // its items.
            SetDaten(Daten());
        }
    });
    pmnuTools->addAction(QStringLiteral("Zeile l\u00F6schen"), this, [this] {
        const int r = sgDaten->currentRow();
        // More than two rows are required, so the titles and at least one text row remain.
        if (r >= 1 && sgDaten->rowCount() > 2) {
            sgDaten->removeRow(r);
            const QSignalBlocker b(eAnzahlZeilen);
            eAnzahlZeilen->setValue(sgDaten->rowCount() - 1);
            SetDaten(Daten());
        }
    });
    pmnuTools->addSeparator();
    pmnuTools->addAction(QStringLiteral("Alle Eintr\u00E4ge in Zwischenablage kopieren"), this, [this] {
        const TAnkreuztabelleDaten d = Daten();
        // Title first, then one line per row, the form ZwischenablageEinfuegen reads. The column
        // titles are not included.
        QApplication::clipboard()->setText((QStringList{d.Titel} + d.Zeilen).join(QLatin1Char('\n')));
    });
    pmnuTools->addAction(QStringLiteral("Eintr\u00E4ge aus Zwischenablage einf\u00FCgen"), this,
                         [this] { ZwischenablageEinfuegen(QApplication::clipboard()->text()); });
    pmnuTools->addSeparator();
    pmnuTools->addAction(QStringLiteral("Eintr\u00E4ge in Datei speichern..."), this, [this] { DateiSpeichern(); });
    pmnuTools->addAction(QStringLiteral("Eintr\u00E4ge aus Datei laden..."), this, [this] { DateiLaden(); });
    connect(sgDaten, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmnuTools->popup(sgDaten->viewport()->mapToGlobal(pos)); });
}

// Binds the dialog to its target editor and fills all widgets, from the stored options or, without
// gOptions, from the defaults of TAnkreuztabelleEinstellungen. Setting the two counts can already
// fire their handlers and resize the grid; that does no harm, as the grid is sized and filled
// again at the end.
void TfrmZLWPTTabelleAnkreuzfelder::Vorbereiten(wp::Editor *aWPT)
{
    text1328 = aWPT;
    // A name from an earlier insertion must not pass to the next table; the preview is built
    // without a name until Einfuegen sets one.
    TabellenName.clear();
    const TAnkreuztabelleEinstellungen v;
    auto ganz = [](const char *n, int d) { return gOptions ? gOptions->ReadDBInteger(kKategorie, QLatin1String(n), d) : d; };
    auto dez = [](const char *n, double d) { return gOptions ? gOptions->ReadDBFloat(kKategorie, QLatin1String(n), d) : d; };
    auto ja = [](const char *n, bool d) { return gOptions ? gOptions->ReadDBBool(kKategorie, QLatin1String(n), d) : d; };
    auto font = [](const char *n, const QFont &d) {
        TZLFont f;
        f.font = d;
        if (gOptions)
            StringToFont(gOptions->ReadDBString(kKategorie, QLatin1String(n), QString()), f);
        return f.font;
    };
    eAnzahlZeilen->setValue(ganz("AKF-ANZZL", v.Zeilen));
    eAnzahlSpalten->setValue(ganz("AKF-ANZSP", v.Spalten));
    eWidthTabelle->setValue(dez("AKF-WTB", v.Breite));
    eWidthNoten->setValue(dez("AKF-WAKF", v.BreiteAKF));
    eHeightZeile->setValue(dez("AKF-HZ", v.Zeilenhoehe));
    eHeightZeileHeader->setValue(dez("AKF-HZH", v.ZeilenhoeheTitel));
    // A stored index may lie outside the present symbol list, so it is limited to the entries
    // there are.
    cbFormatAKF->setCurrentIndex(qBound(0, ganz("AKF-FM", v.Symbol), cbFormatAKF->count() - 1));
    eSizeCheckbox->setValue(ganz("AKF-FS", v.SymbolGroesse));
    eShadingAKFTitel->setValue(ganz("AKF-SHAKFTitel", v.Schattierung));
    eRahmenTextSpalte->setChecked(ja("AKF-RTSP", v.RahmenText));
    eRahmenAnkreuzSpalten->setChecked(ja("AKF-RAKS", v.RahmenAKF));
    eRahmenTitel->setChecked(ja("AKF-RTitel", v.RahmenTitel));
    eFixedRowHeight->setChecked(ja("AKF-FXRH", v.FesteHoehe));
    eFixedRowHeightHeader->setChecked(ja("AKF-FXRHT", v.FesteHoeheTitel));
    eFachFillTab->setChecked(ja("AKF-FLTAB", v.FuellenTab));
    eTitelzeileRotate->setChecked(ja("AKF-TZR90", v.Gedreht));
    FFontTitel = font("AKF-FNTTitel", v.FontTitel);
    FFontText = font("AKF-FNTText", v.FontText);
    lbFontTitel->setText(ZLSchriftText(FFontTitel));
    lbFontText->setText(ZLSchriftText(FFontText));
    // Set explicitly, since a spin box emits valueChanged only when its value really changes; with
    // an unchanged count the grid would otherwise keep its old size.
    sgDaten->setRowCount(eAnzahlZeilen->value() + 1);
    sgDaten->setColumnCount(eAnzahlSpalten->value() + 2);
    TAnkreuztabelleDaten d;
    // The stored text begins with an empty line, then come the title and the column titles:
    // "\nVerhalten\nimmer\nselten" gives the title at index 1 and the column titles from index 2.
    // The row texts are not stored, so the rows start empty.
    const QStringList kopf = gOptions ? gOptions->ReadDBString(kKategorie, QStringLiteral("AKF-SP"), QString()).split(QLatin1Char('\n'))
                                      : QStringList();
    d.Titel = kopf.value(1);
    d.Spaltentitel = kopf.mid(2);
    SetDaten(d);
    VorschauBauen();
}

// True means the dialog was closed as accepted, which is what "Schließen" does. It does not tell
// whether a table was inserted, since Einfuegen leaves the dialog open.
bool TfrmZLWPTTabelleAnkreuzfelder::execute(wp::Editor *aWPT)
{
    Vorbereiten(aWPT);
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

// accept, reject and closing the window all come through here, so the settings are kept however
// the dialog ends.
void TfrmZLWPTTabelleAnkreuzfelder::done(int result)
{
    EinstellungenSpeichern();
    QDialog::done(result);
}

// Counterpart of Vorbereiten: keys and types have to match there. The heading, the row texts and
// the extra field's name are not stored.
void TfrmZLWPTTabelleAnkreuzfelder::EinstellungenSpeichern()
{
    if (!gOptions)
        return;
    const TAnkreuztabelleEinstellungen e = Einstellungen();
    // The first write that throws ends the block and skips the remaining ones; closing the dialog
    // goes on regardless.
    try {
        gOptions->WriteDBInteger(kKategorie, QStringLiteral("AKF-ANZZL"), e.Zeilen);
        gOptions->WriteDBInteger(kKategorie, QStringLiteral("AKF-ANZSP"), e.Spalten);
        gOptions->WriteDBFloat(kKategorie, QStringLiteral("AKF-WTB"), e.Breite);
        gOptions->WriteDBFloat(kKategorie, QStringLiteral("AKF-WAKF"), e.BreiteAKF);
        gOptions->WriteDBFloat(kKategorie, QStringLiteral("AKF-HZ"), e.Zeilenhoehe);
        gOptions->WriteDBFloat(kKategorie, QStringLiteral("AKF-HZH"), e.ZeilenhoeheTitel);
        gOptions->WriteDBInteger(kKategorie, QStringLiteral("AKF-FM"), e.Symbol);
        gOptions->WriteDBInteger(kKategorie, QStringLiteral("AKF-FS"), e.SymbolGroesse);
        gOptions->WriteDBInteger(kKategorie, QStringLiteral("AKF-SHAKFTitel"), e.Schattierung);
        gOptions->WriteDBBool(kKategorie, QStringLiteral("AKF-RTSP"), e.RahmenText);
        gOptions->WriteDBBool(kKategorie, QStringLiteral("AKF-RAKS"), e.RahmenAKF);
        gOptions->WriteDBBool(kKategorie, QStringLiteral("AKF-RTitel"), e.RahmenTitel);
        gOptions->WriteDBBool(kKategorie, QStringLiteral("AKF-FXRH"), e.FesteHoehe);
        gOptions->WriteDBBool(kKategorie, QStringLiteral("AKF-FXRHT"), e.FesteHoeheTitel);
        gOptions->WriteDBBool(kKategorie, QStringLiteral("AKF-FLTAB"), e.FuellenTab);
        gOptions->WriteDBBool(kKategorie, QStringLiteral("AKF-TZR90"), e.Gedreht);
        TZLFont f;
        f.font = e.FontTitel;
        gOptions->WriteDBString(kKategorie, QStringLiteral("AKF-FNTTitel"), FontToString(f));
        f.font = e.FontText;
        gOptions->WriteDBString(kKategorie, QStringLiteral("AKF-FNTText"), FontToString(f));
        const TAnkreuztabelleDaten d = Daten();
        // The leading empty string keeps the title at index 1, where Vorbereiten looks for it.
        gOptions->WriteDBString(kKategorie, QStringLiteral("AKF-SP"),
                                (QStringList{QString(), d.Titel} + d.Spaltentitel).join(QLatin1Char('\n')));
    } catch (const std::exception &) {
        // Settings are a convenience: a school that refuses them keeps its tables.
    }
}

TAnkreuztabelleEinstellungen TfrmZLWPTTabelleAnkreuzfelder::Einstellungen() const
{
    TAnkreuztabelleEinstellungen e;
    e.Zeilen = eAnzahlZeilen->value();
    e.Spalten = eAnzahlSpalten->value();
    e.Breite = eWidthTabelle->value();
    e.BreiteAKF = eWidthNoten->value();
    e.Zeilenhoehe = eHeightZeile->value();
    e.ZeilenhoeheTitel = eHeightZeileHeader->value();
    e.Symbol = cbFormatAKF->currentIndex();
    e.SymbolGroesse = eSizeCheckbox->value();
    e.Schattierung = eShadingAKFTitel->value();
    e.RahmenText = eRahmenTextSpalte->isChecked();
    e.RahmenAKF = eRahmenAnkreuzSpalten->isChecked();
    e.RahmenTitel = eRahmenTitel->isChecked();
    e.FesteHoehe = eFixedRowHeight->isChecked();
    e.FesteHoeheTitel = eFixedRowHeightHeader->isChecked();
    e.FuellenTab = eFachFillTab->isChecked();
    e.Gedreht = eTitelzeileRotate->isChecked();
    e.FontTitel = FFontTitel;
    e.FontText = FFontText;
    e.Ueberschrift = eUeberschrift->text();
    e.Zusatztextfeld = eZusatztextfeld->text();
    return e;
}

// Reads the grid by its fixed layout: column 0 numbers, column 1 title and texts, from column 2 on
// the column titles in row 0. Cells without an item count as empty, so Zeilen has exactly one
// entry per grid row below the first, which DateiLaden relies on.
TAnkreuztabelleDaten TfrmZLWPTTabelleAnkreuzfelder::Daten() const
{
    auto text = [this](int r, int c) {
        const QTableWidgetItem *it = sgDaten->item(r, c);
        return it ? it->text() : QString();
    };
    TAnkreuztabelleDaten d;
    d.Titel = text(0, 1);
    for (int c = 2; c < sgDaten->columnCount(); ++c)
        d.Spaltentitel << text(0, c);
    for (int r = 1; r < sgDaten->rowCount(); ++r)
        d.Zeilen << text(r, 1);
    return d;
}

// Fills the grid at its present size: missing data give empty cells and surplus data are dropped.
// Callers therefore set the row and column counts first.
void TfrmZLWPTTabelleAnkreuzfelder::SetDaten(const TAnkreuztabelleDaten &d)
{
    const QColor grau(220, 220, 220);
    for (int r = 0; r < sgDaten->rowCount(); ++r) {
        for (int c = 0; c < sgDaten->columnCount(); ++c) {
            QString text;
            if (c == 0)
                text = r > 0 ? QString::number(r) : QString();
            else if (c == 1)
                text = r == 0 ? d.Titel : d.Zeilen.value(r - 1);
            else if (r == 0)
                text = d.Spaltentitel.value(c - 2);
            auto *it = new QTableWidgetItem(text);
            // Row numbers and the cells under the check columns take no input; with only
            // ItemIsEnabled set they can be neither edited nor selected. Grey marks them as such.
            if (c == 0 || (r > 0 && c > 1)) {
                it->setFlags(Qt::ItemIsEnabled);
                it->setBackground(grau);
            }
            // The title cell is grey as well, but keeps its default flags and can be edited.
            if (r == 0 && c == 1)
                it->setBackground(grau);
            it->setTextAlignment(c == 1 ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
            // The grid takes ownership of the new item and deletes the one that was in the cell
            // before.
            sgDaten->setItem(r, c, it);
        }
    }
    sgDaten->setColumnWidth(0, 20);
    sgDaten->setColumnWidth(1, 320);
}

// Replaces title and rows with the pasted lines and fits the grid to them. Starting from Daten
// keeps the column titles. Text with fewer than two usable lines changes nothing.
bool TfrmZLWPTTabelleAnkreuzfelder::ZwischenablageEinfuegen(const QString &text)
{
    TAnkreuztabelleDaten d = Daten();
    if (!AnkreuztabelleZeilenAusText(text, d))
        return false;
    // This can fire the handler, which writes the old data back into the resized grid, so SetDaten
    // with the new data has to come last.
    eAnzahlZeilen->setValue(int(d.Zeilen.size()));
    sgDaten->setRowCount(int(d.Zeilen.size()) + 1);
    SetDaten(d);
    return true;
}

// Writes the same lines as the copy to the clipboard: title first, then the row texts.
bool TfrmZLWPTTabelleAnkreuzfelder::DateiSpeichern()
{
    const TAnkreuztabelleDaten d = Daten();
    return EintraegeInDateiSpeichern(this, QStringList{d.Titel} + d.Zeilen);
}

bool TfrmZLWPTTabelleAnkreuzfelder::DateiLaden()
{
    const std::optional<QStringList> zeilen = EintraegeAusDateiLaden(this);
    if (!zeilen)
        return false;
    // From the title down, as far as the grid has rows.
    TAnkreuztabelleDaten d = Daten();
    // Unlike pasting, loading does not resize the grid. With 6 grid rows and a file of 8 lines,
    // the title and 5 texts are taken and 2 lines ignored; a file of 3 lines replaces the title
    // and the first two texts and leaves the others.
    for (int r = 0; r < zeilen->size() && r < sgDaten->rowCount(); ++r) {
        if (r == 0)
            d.Titel = zeilen->at(0);
        else
            d.Zeilen[r - 1] = zeilen->at(r);
    }
    SetDaten(d);
    return true;
}

// Discards what the preview holds and builds it anew from the widgets, under the name last used
// for inserting, if there is one.
void TfrmZLWPTTabelleAnkreuzfelder::VorschauBauen()
{
    AnkreuztabelleBauen(wptResult->wpDocument(), Einstellungen(), Daten(), TabellenName);
    wptResult->refreshPages();
    wptResult->setZoomMode(wp::Editor::ZoomMode::PageWidth);
    // Has to come last, because an unmodified preview is the sign that it may be rebuilt.
    wptResult->setModified(false);
}

// Checks come before any change: a name, then width and uniqueness in the target, then an editor
// that can be written to. After a failure the dialog stays open, and the target is still untouched
// if one of these checks failed.
bool TfrmZLWPTTabelleAnkreuzfelder::Einfuegen()
{
    const QString name = AnkreuztabellenName(eTabellenName->text());
    if (name.isEmpty()) {
        ShowMessageDialog(this, QStringLiteral("Tabellenname fehlt"),
                          QStringLiteral("Jede Ankreuztabelle muss einen eindeutigen Namen erhalten, damit die Daten sp\u00E4ter "
                                         "vom Programm verarbeitet werden k\u00F6nnen."),
                          QStringLiteral("I"));
        eTabellenName->setFocus();
        return false;
    }
    // A preview changed by hand is inserted as it stands; its width is its own.
    const QString fehler = AnkreuztabellePruefen(wptResult->isModified() ? TAnkreuztabelleEinstellungen() : Einstellungen(),
                                                 text1328 ? &text1328->wpDocument() : nullptr, name);
    if (!fehler.isEmpty()) {
        ShowMessageDialog(this, QStringLiteral("Tabelle mit Ankreuzfeldern"), MsgText(fehler), QStringLiteral("W"));
        return false;
    }
    if (!text1328 || text1328->isReadOnly())
        return false;
    // Has to be set before the next call, which puts this name on the table in the preview.
    TabellenName = name;
    VorschauFuerEinfuegen();
    wp::Document &ziel = text1328->wpDocument();
    // Only styles the target lacks are copied; one it already has under the same name keeps its
    // own look. They are set before the insertion so that the inserted paragraphs find their
    // styles.
    for (const wp::Style &s : wptResult->wpDocument().styles())
        if (!ziel.style(s.name))
            ziel.setStyle(s);
    // The preview goes over as a saved copy in the native format, so the two documents share
    // nothing afterwards and the preview can be changed and inserted again under another name.
    if (!text1328->insertFormatted(wp::save(wptResult->wpDocument()), wp::Format::Native))
        return false;
    text1328->setModified(true);
    text1328->viewport()->update();
    return true;
}

// Hands the preview, saved as UTF-8 text, to the text-module component as a new entry. No name is
// asked for here: the table carries the one from the last insertion, or none.
bool TfrmZLWPTTabelleAnkreuzfelder::AlsTextbaustein()
{
    if (!gTextbausteine)
        return false;
    VorschauFuerEinfuegen();
    return gTextbausteine->DLGTBNewFromText(QString(), QString::fromUtf8(wp::save(wptResult->wpDocument())), QString(), 0,
                                            false, nullptr);
}

// Prepares the preview for leaving the dialog. Unmodified, it is rebuilt, so settings and name are
// current; modified, only the table's name is replaced and the hand changes stay.
void TfrmZLWPTTabelleAnkreuzfelder::VorschauFuerEinfuegen()
{
    if (!wptResult->isModified()) {
        VorschauBauen();
        return;
    }
    // The check-box table of the preview carries the name (a loaded one its old name).
    const QList<QTextTable *> alle = wp::tables(wptResult->wpDocument());
    // The first table is the fallback when none carries the prefix; in a document without tables
    // this is null and nothing is renamed.
    QTextTable *tabelle = alle.value(0);
    for (QTextTable *t : alle)
        if (wp::tableName(t).startsWith(QLatin1String("AKTB_"))) {
            tabelle = t;
            break;
        }
    // Without a new name the table keeps the one it has.
    if (tabelle && !TabellenName.isEmpty())
        wp::setTableName(tabelle, TabellenName);
}

// Puts a stored text module into the preview in place of the generated table. An empty result of
// the selection leaves the preview as it is and returns false without a message.
bool TfrmZLWPTTabelleAnkreuzfelder::TextbausteinLaden()
{
    if (!gTextbausteine)
        return false;
    const QString text = gTextbausteine->GetTBTextFromTable(false);
    if (text.isEmpty())
        return false;
    // Rich text goes through the loader with its format detected; anything else is inserted as
    // plain text into the document.
    const bool ok = IsRichTBText(text) ? wptResult->loadData(text.toUtf8(), wp::Format::Auto)
                                       : wptResult->loadWith([&text](wp::Document &doc) {
                                             QTextCursor(doc.body()).insertText(text);
                                             return true;
                                         });
    if (!ok) {
        ShowMessageDialog(this, QStringLiteral("Textbaustein bearbeiten"),
                          QStringLiteral("Der Textbaustein kann nicht geladen werden."), QStringLiteral("W"));
        return false;
    }
    wptResult->refreshPages();
    // Marked as modified on purpose, so that inserting takes the loaded text and does not rebuild
    // the table from the settings.
    wptResult->setModified(true);
    return true;
}

void TfrmZLWPTTabelleAnkreuzfelder::VorschauMenueBauen()
{
    pmnuVorschau = new QMenu(this);
    pmnuVorschau->setObjectName(QStringLiteral("pmnuVorschau"));
    // A reference to the editor itself, not to a local variable, so the actions may keep using it
    // after this method has returned.
    wp::Editor &e = *wptResult;
    // Every change by hand marks the preview, so that "Einfügen" keeps it.
    auto geaendert = [this](bool ok) {
        if (ok) {
            wptResult->setModified(true);
            wptResult->viewport()->update();
        }
    };
    // The object name is more than a label: the handler for aboutToShow below finds two of the
    // entries by it.
    auto eintrag = [this](QMenu *m, const char *name, const QString &text, auto &&slot) {
        QAction *a = m->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    eintrag(pmnuVorschau, "mnuAusschneiden", QStringLiteral("Ausschneiden"), [&e] { e.cut(); });
    eintrag(pmnuVorschau, "mnuKopieren", QStringLiteral("Kopieren"), [&e] { e.copy(); });
    eintrag(pmnuVorschau, "mnuEinfuegen", QStringLiteral("Einf\u00FCgen"), [&e] { e.paste(); });
    pmnuVorschau->addSeparator();
    eintrag(pmnuVorschau, "mnuZeichen", QStringLiteral("Zeichen..."), [this, &e, geaendert] { geaendert(wp::fontDialog(this, e)); });
    eintrag(pmnuVorschau, "mnuAbsatz", QStringLiteral("Absatz..."),
            [this, &e, geaendert] { geaendert(wp::paragraphDialog(this, e)); });
    eintrag(pmnuVorschau, "mnuRahmen", QStringLiteral("Rahmen / Schattierung..."),
            [this, &e, geaendert] { geaendert(wp::bordersDialog(this, e)); });
    eintrag(pmnuVorschau, "mnuSymbol", QStringLiteral("Symbol / Sonderzeichen..."),
            [this, &e, geaendert] { geaendert(wp::symbolDialog(this, e)); });
    QMenu *tabelle = pmnuVorschau->addMenu(QStringLiteral("Tabelle bearbeiten"));
    tabelle->setObjectName(QStringLiteral("mnuTabelleBearbeiten"));
    // These plain literals contain umlauts and are therefore read with fromUtf8 below; read as
    // Latin-1 the captions would be garbled.
    const std::pair<const char *, TTabellenBefehl> befehle[] = {
        {"Zeile l\u00F6schen", TTabellenBefehl::ZeileLoeschen},
        {"Spalte l\u00F6schen", TTabellenBefehl::SpalteLoeschen},
        {"Zelle teilen", TTabellenBefehl::ZellenTeilen},
        {"Zellen verbinden", TTabellenBefehl::ZellenVerbinden},
        {"Zellen vertikal verbinden", TTabellenBefehl::ZellenVertikal},
    };
    for (const auto &[text, befehl] : befehle)
        connect(tabelle->addAction(QString::fromUtf8(text)), &QAction::triggered, this,
                [this, &e, befehl, geaendert] { geaendert(TabelleBearbeiten(this, e, befehl)); });
    tabelle->addSeparator();
    connect(tabelle->addAction(QStringLiteral("Tabelleneigenschaften...")), &QAction::triggered, this,
            [this, &e, geaendert] { geaendert(ShowTabelleneigenschaften(this, e)); });
    eintrag(pmnuVorschau, "mnuZeileKopieren", QStringLiteral("Kopie der aktuellen Tabellenzeile einf\u00FCgen"),
            [this, &e, geaendert] { geaendert(TabellenzeileKopieren(this, e.textCursor())); });
    eintrag(pmnuVorschau, "mnuTextbaustein", QStringLiteral("Textbaustein bearbeiten..."), [this] { TextbausteinLaden(); });
    pmnuVorschau->addSeparator();
    eintrag(pmnuVorschau, "mnuAllesMarkieren", QStringLiteral("Alles Markieren"), [&e] { e.selectAll(); });
    eintrag(pmnuVorschau, "mnuRueckgaengig", QStringLiteral("R\u00FCckg\u00E4ngig"), [&e] { e.undo(); });
    // What is possible is decided each time the menu opens: the table commands need the cursor
    // inside a table, and the text-module entry needs gTextbausteine.
    connect(pmnuVorschau, &QMenu::aboutToShow, this, [this, tabelle] {
        tabelle->setEnabled(wptResult->textCursor().currentTable() != nullptr);
        for (QAction *a : pmnuVorschau->actions())
            if (a->objectName() == QLatin1String("mnuZeileKopieren"))
                a->setEnabled(wptResult->textCursor().currentTable() != nullptr);
            else if (a->objectName() == QLatin1String("mnuTextbaustein"))
                a->setEnabled(gTextbausteine != nullptr);
    });
    wptResult->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click puts the cursor where it points, so that the table commands
    // act on the cell clicked, as a word processor's menu does; a selection stays.
    connect(wptResult, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (!wptResult->textCursor().hasSelection())
            wptResult->setTextCursor(wptResult->cursorForPosition(pos));
        // Opened only after the cursor has been moved, because aboutToShow looks at the table
        // under the cursor to enable the entries.
        pmnuVorschau->popup(wptResult->viewport()->mapToGlobal(pos));
    });
}

// The dialog lives only for this call and keeps just a pointer to the editor, which has to exist
// until the dialog is closed. The result is that of execute.
bool ShowTabelleAnkreuzfelder(QWidget *owner, wp::Editor &editor)
{
    TfrmZLWPTTabelleAnkreuzfelder dialog(owner);
    return dialog.execute(&editor);
}
