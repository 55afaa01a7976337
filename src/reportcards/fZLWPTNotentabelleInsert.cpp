/*
 * Puts a table of subject names and grade fields into a document, from a dialog with one page for
 * measures, fonts and frames and a second with a grid of subjects. On insertion the controls are
 * read into a settings value and the grid into a list of subjects, and NotentabelleEinfuegen
 * builds the table from these two alone. Grid rows travel as tab-separated lines, the one form
 * shared by the presets, the clipboard and the text files. The editor has to be handed over
 * through Vorbereiten, which execute calls, before Einfuegen can insert anything.
 */
#include "reportcards/fZLWPTNotentabelleInsert.h"
#include "platform/os/PrivateFiles.h"

#include "core/ZLDialogParts.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Tables.h"
#include "records/ZLWPT.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextTable>
#include <QVBoxLayout>

namespace {

// Document lengths are pixels at 96 dpi.
qreal px(double cm)
{
    // An inch has 1440 twips and 96 pixels, so one pixel is 15 twips: 2.54 cm gives 1440 twips and
    // 96 pixels.
    return CmToTwips(cm) / 15.0;
}

// Turns a dialog font into a character format. A font without a family becomes Arial, and one
// without a point size (Qt reports -1 when the size was set in pixels) takes the size in
// `vorgabe`.
QTextCharFormat schrift(const QFont &font, double vorgabe)
{
    QTextCharFormat f;
    f.setFontFamilies({font.family().isEmpty() ? QStringLiteral("Arial") : font.family()});
    f.setFontPointSize(font.pointSizeF() > 0 ? font.pointSizeF() : vorgabe);
    f.setFontWeight(font.bold() ? QFont::Bold : QFont::Normal);
    f.setFontItalic(font.italic());
    f.setFontUnderline(font.underline());
    return f;
}

// Draws a one-pixel black frame round the cell (`alle`) or a line under it (`unten`). With both
// set the line wins, because the second block takes the top, left and right borders away again.
// With neither set the format stays as it is.
void rahmen(QTextTableCellFormat &f, bool alle, bool unten)
{
    const QBrush schwarz(Qt::black);
    const QTextFrameFormat::BorderStyle linie = QTextFrameFormat::BorderStyle_Solid;
    if (alle) {
        f.setBorder(1);
        f.setBorderBrush(schwarz);
        f.setBorderStyle(linie);
    }
    if (unten) {
        f.setTopBorder(0);
        f.setLeftBorder(0);
        f.setRightBorder(0);
        f.setBottomBorder(1);
        f.setBottomBorderBrush(schwarz);
        f.setBottomBorderStyle(linie);
    }
}

// The start folder of the file dialogs for entries, shared by saving and loading. It starts empty,
// lasts as long as the program runs and so outlives the single dialog; it is returned by reference
// so that loading can change it.
QString &eintraegeOrdner()
{
    static QString ordner;
    return ordner;
}

const QString kTextdatei = QStringLiteral("Textdatei (*.txt)");

} // namespace

// Splits text into lines for both Windows and Unix line ends. One empty line at the end is
// dropped, since it only comes from the closing line break: "a\r\nb\r\n" gives "a" and "b". Empty
// text gives an empty list. Empty lines in between are kept, because a line's position decides its
// grid row.
QStringList TextZeilen(const QString &text)
{
    QStringList zeilen = QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    if (!zeilen.isEmpty() && zeilen.last().isEmpty())
        zeilen.removeLast();
    return zeilen;
}

// Writes the lines as UTF-8 with Windows line ends, the last line included, which TextZeilen
// undoes on loading. False when the user cancels, without a message, or when writing fails, after
// a message.
bool EintraegeInDateiSpeichern(QWidget *owner, const QStringList &zeilen)
{
    const QString datei = ZLSpeichernUnter(owner, QStringLiteral("Eintr\u00E4ge speichern unter..."),
                                           eintraegeOrdner(), QStringLiteral("*.txt"), kTextdatei,
                                           QStringLiteral("txt"));
    if (datei.isEmpty())
        return false;
    os::PrivateFile f(datei);
    const QByteArray daten = (zeilen.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    // A short write counts as a failure just like a failed open or commit, so a file with part of
    // the entries is not reported as saved.
    if (!f.open(QIODevice::WriteOnly) || f.write(daten) != daten.size() || !f.commit()) {
        ShowMessageDialog(owner, QStringLiteral("Eintr\u00E4ge nicht gespeichert"),
                          QStringLiteral("Die Datei <b>%1</b> konnte nicht geschrieben werden:<br><br>%2")
                              .arg(MsgText(QDir::toNativeSeparators(datei)), MsgText(f.errorString())),
                          QStringLiteral("W"));
        return false;
    }
    return true;
}

// No value means cancelled or unreadable, and the caller must then leave its entries alone. An
// empty list is a valid result and stands for an empty file.
std::optional<QStringList> EintraegeAusDateiLaden(QWidget *owner)
{
    const QString datei = ui::Presenter::instance().openFileName(
        owner, {QStringLiteral("Datei ausw\u00E4hlen..."), eintraegeOrdner(), kTextdatei});
    if (datei.isEmpty())
        return std::nullopt;
    // The folder is remembered before the file is read, so the next dialog starts there even if
    // this file turns out not to be text.
    eintraegeOrdner() = QFileInfo(datei).absolutePath();
    QFile f(datei);
    bool text = false;
    // `text` stays false when the file cannot be opened, so that case and a file that is not text
    // end in the same message below.
    const QString inhalt = f.open(QIODevice::ReadOnly) ? DecodeTextFile(f.readAll(), &text) : QString();
    if (!text) {
        ShowMessageDialog(owner, QStringLiteral("Eintr\u00E4ge nicht geladen"),
                          QStringLiteral("Die Datei <b>%1</b> konnte nicht als Textdatei gelesen werden.")
                              .arg(MsgText(QDir::toNativeSeparators(datei))),
                          QStringLiteral("W"));
        return std::nullopt;
    }
    return TextZeilen(inhalt);
}

// The column widths in cm, from left to right; their number also fixes the table's column count.
// With 4.5, 3.5 and a middle of 1.0, two pairs give five columns and 17 cm. The middle line splits
// the gap into two halves of 0.5, which makes six columns of the same total width, so that the
// line has a cell edge to sit on.
QList<double> NotentabelleSpalten(const TNotentabelleEinstellungen &e)
{
    if (e.Paare < 2)
        return {e.BreiteFach, e.BreiteNote};
    if (e.Mittellinie)
        return {e.BreiteFach, e.BreiteNote, e.Mittelabstand / 2, e.Mittelabstand / 2, e.BreiteFach, e.BreiteNote};
    return {e.BreiteFach, e.BreiteNote, e.Mittelabstand, e.BreiteFach, e.BreiteNote};
}

// Inserts the table at the cursor and leaves the cursor in the paragraph after it. Subject rows
// alternate with spacer rows, and the fields and bookmarks are named after the subject codes. The
// caller provides the edit block that makes this a single undo step.
QTextTable *NotentabelleEinfuegen(wp::Document &doc, QTextCursor &cursor, const TNotentabelleEinstellungen &e,
                                  const QList<TNotentabelleFach> &faecher)
{
    // The two paragraph styles the grade block is formatted with.
    wp::Style noten;
    noten.name = QStringLiteral("Noten");
    noten.charFormat = schrift(e.FontNoten, 12);
    noten.blockFormat.setAlignment(Qt::AlignHCenter);
    // At 0 percent no background is set at all, so the grade cells show whatever lies behind them.
    if (e.Schattierung > 0)
        noten.blockFormat.setBackground(wp::shadingGrey(e.Schattierung));
    doc.setStyle(noten);
    wp::Style fach;
    fach.name = QStringLiteral("F\u00E4cher");
    fach.charFormat = schrift(e.FontFach, 9);
    fach.blockFormat.setAlignment(Qt::AlignLeft);
    doc.setStyle(fach);

    const QList<double> spalten = NotentabelleSpalten(e);
    // At least one subject row is built even for an empty list, because Qt creates no table with
    // zero rows and the code below uses the returned table unchecked.
    const int n = qMax(1, int(faecher.size()));
    // Spacer rows stand between the subject rows but not after the last one: 10 subjects make 19
    // rows.
    const int zeilen = 2 * n - 1;
    double breite = 0;
    QList<QTextLength> laengen;
    for (const double s : spalten) {
        breite += s;
        laengen << QTextLength(QTextLength::FixedLength, px(s));
    }
    QTextTableFormat tf;
    // The table width is the sum of the column widths, so that the fixed columns fill it exactly
    // and nothing is left over to share out.
    tf.setWidth(QTextLength(QTextLength::FixedLength, px(breite)));
    tf.setColumnWidthConstraints(laengen);
    tf.setBorder(0);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    tf.setCellSpacing(0);
    tf.setCellPadding(0);
    // With collapsed borders and no spacing, neighbouring cells share one edge, so their lines are
    // not drawn side by side as double lines.
    tf.setBorderCollapse(true);
    QTextTable *t = cursor.insertTable(zeilen, int(spalten.size()), tf);
    wp::setTableName(t, QStringLiteral("NTB"));

    const bool zweiPaare = e.Paare >= 2;
    // The second subject column comes after one gap column, or after two when the middle line
    // splits the gap. Its grade column follows directly.
    const int spalteFach2 = e.Mittellinie ? 4 : 3;
    for (int r = 0; r < zeilen; ++r) {
        // Even rows hold subjects and odd rows are spacers, so row 4 shows the subject with index
        // 2. `value` returns an empty entry when the list has none for the row.
        const bool fachzeile = r % 2 == 0;
        wp::setRowHeight(t, r, CmToTwips(fachzeile ? e.Zeilenhoehe : e.Zeilenabstand), true);
        const TNotentabelleFach zeile = fachzeile ? faecher.value(r / 2) : TNotentabelleFach();
        for (int c = 0; c < t->columns(); ++c) {
            QTextTableCell zelle = t->cellAt(r, c);
            QTextTableCellFormat cf = zelle.format().toTableCellFormat();
            cf.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            const bool istFach = c == 0 || (zweiPaare && c == spalteFach2);
            const bool istNote = c == 1 || (zweiPaare && c == spalteFach2 + 1);
            // This comes before spacer rows are skipped, so the line runs through them too and is
            // not broken between the subjects. With a single pair there is no column 2 and nothing
            // is drawn.
            if (e.Mittellinie && c == 2) {
                // The middle line: the right edge of the first middle half.
                cf.setRightBorder(1);
                cf.setRightBorderBrush(QBrush(Qt::black));
                cf.setRightBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            }
            if (fachzeile && istFach && e.RahmenUnten)
                rahmen(cf, false, true);
            // The line below takes precedence over the full frame: with both options ticked, the
            // grade cells get the bottom line alone, matching the subject cells beside them.
            if (fachzeile && istNote)
                rahmen(cf, e.RahmenNoten && !e.RahmenUnten, e.RahmenUnten);
            zelle.setFormat(cf);
            // Spacer rows and the gap columns have their height and borders by now and stay
            // without text.
            if (!fachzeile || (!istFach && !istNote))
                continue;
            const bool erstesPaar = c < 2;
            const QString name = erstesPaar ? zeile.Name1 : zeile.Name2;
            // The code becomes part of the field and bookmark names, where a stray blank would
            // make a different name.
            const QString code = (erstesPaar ? zeile.Code1 : zeile.Code2).trimmed();
            QTextCursor z = zelle.firstCursorPosition();
            doc.applyStyle(z, istFach ? fach.name : noten.name);
            // A tab after the name runs to a right-aligned stop at the column's full width. The
            // stop is added to the block format the style has just set, so this must follow
            // applyStyle, and the style's alignment is kept.
            if (e.FuellenTab && istFach) {
                QTextBlockFormat bf = z.blockFormat();
                bf.setTabPositions({QTextOption::Tab(px(e.BreiteFach), QTextOption::RightTab)});
                z.setBlockFormat(bf);
            }
            const QTextCharFormat basis = istFach ? fach.charFormat : noten.charFormat;
            if (istFach) {
                // Without a name the subject cell stays empty and gets no bookmark, even if a code
                // is given. The grade cell beside it is still filled.
                if (name.isEmpty())
                    continue;
                z.insertText(name + (e.FuellenTab ? QStringLiteral("\t") : QString()), basis);
                // A raised blank separates the name from the bookmark. The cursor then returns to
                // the normal subject format, so that the raised one ends with this blank.
                QTextCharFormat hoch = basis;
                hoch.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
                z.insertText(QStringLiteral(" "), hoch);
                z.setCharFormat(basis);
                // Without a code no remark can find the place, and a bare "A_" would repeat
                // for every such subject.
                if (!code.isEmpty())
                    wp::insertBookmark(z, QStringLiteral("A_") + code);
            } else {
                // The grade field stands between two blanks in the grade font. For code "DE" it is
                // named "Note_DE@zeugnis", and Einfuegen searches the document for exactly this
                // form, so both places must change together. Without a code just the two blanks
                // remain.
                z.insertText(QStringLiteral(" "), basis);
                if (!code.isEmpty())
                    wp::insertField(z, QStringLiteral("Note_") + code + QStringLiteral("@zeugnis"), QString(),
                                    wp::FieldKind::Edit);
                z.insertText(QStringLiteral(" "), basis);
            }
        }
    }
    // Moves the caller's cursor out of the table: from the end of the last cell, the next block is
    // the paragraph behind the table.
    cursor = t->lastCursorPosition();
    cursor.movePosition(QTextCursor::NextBlock);
    return t;
}

// --- the dialog

TfrmZLWPTNotentabelleInsert::TfrmZLWPTNotentabelleInsert(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmZLWPTNotentabelleInsert"));
    setWindowTitle(QStringLiteral("Hilfsmittel - Tabelle mit Zensurenfeldern erstellen"));
    resize(640, 520);
    auto *pgc = new QTabWidget(this);
    auto *seite1 = new QWidget;
    auto *form = new QFormLayout(seite1);
    auto zahl = [&](const char *name, const QString &label, int wert, int von, int bis) {
        auto *s = new QSpinBox(seite1);
        s->setObjectName(QLatin1String(name));
        s->setRange(von, bis);
        s->setValue(wert);
        form->addRow(label, s);
        return s;
    };
    auto cm = [&](const char *name, const QString &label, double wert) {
        auto *s = new QDoubleSpinBox(seite1);
        s->setObjectName(QLatin1String(name));
        s->setRange(0, 30);
        s->setSingleStep(0.1);
        s->setValue(wert);
        form->addRow(label, s);
        return s;
    };
    auto box = [&](const char *name, const QString &text) {
        auto *b = new QCheckBox(text, seite1);
        b->setObjectName(QLatin1String(name));
        form->addRow(QString(), b);
        return b;
    };
    // The upper limit of 50 rows also bounds pasting and loading, since EintraegeSetzen takes it
    // from this control.
    eAnzahlFaecher = zahl("eAnzahlFaecher", QStringLiteral("Anzahl Zeilen"), 10, 1, 50);
    eAnzahlSpalten = zahl("eAnzahlSpalten", QStringLiteral("Spalten"), 2, 1, 2);
    eWidthFach = cm("eWidthFach", QStringLiteral("Breite F\u00E4cherspalten (cm)"), 4.5);
    eWidthNoten = cm("eWidthNoten", QStringLiteral("Breite Notenspalten (cm)"), 3.5);
    eWidthMittelabstand = cm("eWidthMittelabstand", QStringLiteral("Mittelabstand (cm)"), 1.0);
    eHeightZeile = cm("eHeightZeile", QStringLiteral("Zeilenh\u00F6he (cm)"), 0.6);
    eHeightAbstand = cm("eHeightAbstand", QStringLiteral("Zeilenabstand (cm)"), 0.2);
    eShadingNotenfelder = zahl("eShadingNotenfelder", QStringLiteral("Hintergrund Notenfelder\n(Schattierung in %)"), 20, 0, 100);
    eRahmenNoten = box("eRahmenNoten", QStringLiteral(" Notenfelder mit Rahmen"));
    eRahmenFach = box("eRahmenFach", QStringLiteral(" F\u00E4cher und Noten mit Rahmen unten"));
    eFachFillTab = box("eFachFillTab", QStringLiteral(" F\u00E4chernamen mit Tab-Zeichen auff\u00FCllen"));
    cbMittellinie = box("cbMittellinie", QStringLiteral(" Mittellinie zwischen den Spalten ( | )"));
    // The font rows work on the dialog's own font members through their addresses, and
    // Einstellungen reads the chosen fonts from there.
    lbFontFach = ZLSchriftZeile(form, QStringLiteral("Schriftart F\u00E4cher"), &FFontFach, QStringLiteral("FontFach"), seite1);
    lbFontNoten = ZLSchriftZeile(form, QStringLiteral("Schriftart Zensuren"), &FFontNoten, QStringLiteral("FontNoten"), seite1);

    auto *seite2 = new QWidget;
    auto *l2 = new QVBoxLayout(seite2);
    auto *hinweis = ZLTextLabel(
        QStringLiteral("Tragen Sie in der Spalte \"Fachname\" die Bezeichnung des Fachs ein und in der "
                       "Spalte \"Notenfeld\" das F\u00E4cherk\u00FCrzel    (z.B. Deutsch - DE,  "
                       "Mathematik - MA, Englisch - EN...)"),
        QString(), seite2);
    sgDaten = new QTableWidget(seite2);
    sgDaten->setObjectName(QStringLiteral("sgDaten"));
    // Columns 1 and 2 hold name and code of the first pair, 4 and 5 those of the second. Column 0
    // is hidden and column 3 is a narrow gap. Reading and writing the grid rely on these fixed
    // numbers.
    sgDaten->setColumnCount(6);
    sgDaten->setHorizontalHeaderLabels({QStringLiteral("Nr"), QStringLiteral("Fachname"), QStringLiteral("Notenfeld"),
                                        QString(), QStringLiteral("Fachname"), QStringLiteral("Notenfeld")});
    sgDaten->setColumnHidden(0, true);
    sgDaten->setColumnWidth(3, 12);
    sgDaten->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid's tools: its context menu and the tools button beside it.
    pmnuTools = new QMenu(this);
    pmnuTools->setObjectName(QStringLiteral("pmnuTools"));
    pmnuTools->addAction(QStringLiteral("Alle Eintr\u00E4ge in Zwischenablage kopieren"), this,
                         [this] { QApplication::clipboard()->setText(Eintraege().join(QLatin1Char('\n'))); });
    pmnuTools->addAction(QStringLiteral("Eintr\u00E4ge aus Zwischenablage einf\u00FCgen"), this, [this] {
        // Pasting starts at the current cell. Without one Qt reports -1, and the limits turn that
        // into the first row and the first name column.
        EintraegeSetzen(TextZeilen(QApplication::clipboard()->text()), qMax(0, sgDaten->currentRow()),
                        qMax(1, sgDaten->currentColumn()));
    });
    pmnuTools->addSeparator();
    pmnuTools->addAction(QStringLiteral("Eintr\u00E4ge in Datei speichern..."), this, [this] { DateiSpeichern(); });
    pmnuTools->addAction(QStringLiteral("Eintr\u00E4ge aus Datei laden..."), this, [this] { DateiLaden(); });
    connect(sgDaten, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmnuTools->popup(sgDaten->viewport()->mapToGlobal(p)); });
    auto *btTools = ZLButton(QStringLiteral("Werkzeuge"), QStringLiteral("btTools"), seite2);
    btTools->setMenu(pmnuTools);
    auto *werkzeugZeile = new QHBoxLayout;
    werkzeugZeile->addWidget(hinweis, 1);
    werkzeugZeile->addWidget(btTools, 0, Qt::AlignTop);
    l2->addLayout(werkzeugZeile);
    l2->addWidget(sgDaten, 1);

    pgc->addTab(seite1, QStringLiteral("1. Tabelleneigenschaften"));
    pgc->addTab(seite2, QStringLiteral("2. Daten"));
    auto *btEinfuegen = ZLButton(QStringLiteral("Einf\u00FCgen"), QStringLiteral("btEinfuegen"), this);
    btEinfuegen->setDefault(true);
    auto *btAbbrechen = ZLButton(QStringLiteral("Abbrechen"), QStringLiteral("btAbbrechen"), this);
    auto *unten = new QHBoxLayout;
    unten->addStretch();
    unten->addWidget(btEinfuegen);
    unten->addWidget(btAbbrechen);
    auto *l = new QVBoxLayout(this);
    l->addWidget(pgc, 1);
    l->addLayout(unten);

    // The dialog closes only after the table went in. If Einfuegen returns false, for instance
    // because the user declined the question about repeated subjects, it stays open with all
    // entries.
    connect(btEinfuegen, &QPushButton::clicked, this, [this] {
        if (Einfuegen())
            accept();
    });
    connect(btAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    connect(eAnzahlFaecher, &QSpinBox::valueChanged, this, [this] { GridAnpassen(); });
    connect(eAnzahlSpalten, &QSpinBox::valueChanged, this, [this] { GridAnpassen(); });
    GridAnpassen();
    // The preset subjects.
    const char *const vorgaben[][4] = {{"Deutsch", "DE", "Chemie", "CH"}, {"Religion", "RE", "Physik", "PH"},
                                       {"Mathematik", "MA", "", ""}};
    QStringList zeilen;
    // The empty third cell stands for the gap column: "Deutsch", "DE", "", "Chemie", "CH" land in
    // columns 1 to 5.
    for (const auto &v : vorgaben)
        zeilen << QStringList{QString::fromUtf8(v[0]), QString::fromUtf8(v[1]), QString(), QString::fromUtf8(v[2]),
                              QString::fromUtf8(v[3])}
                      .join(QLatin1Char('\t'));
    EintraegeSetzen(zeilen, 0, 1);
}

// Fits the grid to the two counters. Fewer rows delete the entries of the rows cut off, while
// hiding the second pair keeps its entries, which reappear when the counter goes back to 2. It may
// run any number of times, since cells that exist are not replaced.
void TfrmZLWPTNotentabelleInsert::GridAnpassen()
{
    sgDaten->setRowCount(eAnzahlFaecher->value());
    const bool zwei = eAnzahlSpalten->value() == 2;
    for (const int c : {3, 4, 5})
        sgDaten->setColumnHidden(c, !zwei);
    eWidthMittelabstand->setEnabled(zwei);
    cbMittellinie->setEnabled(zwei);
    for (int r = 0; r < sgDaten->rowCount(); ++r) {
        if (!sgDaten->item(r, 3)) {
            auto *leer = new QTableWidgetItem;
            // Without flags the gap cell can be neither selected nor edited.
            leer->setFlags(Qt::NoItemFlags);
            sgDaten->setItem(r, 3, leer);
        }
        for (const int c : {2, 5}) {
            // Colour and alignment belong to the item, so a code cell needs one even while it is
            // empty.
            if (!sgDaten->item(r, c))
                sgDaten->setItem(r, c, new QTableWidgetItem);
            sgDaten->item(r, c)->setBackground(QColor(230, 230, 230));
            sgDaten->item(r, c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
}

// One line per grid row with columns 1 to 5 separated by tabs, the empty gap and a hidden second
// pair included. EintraegeSetzen from column 1 puts such lines back in the same places. A blank
// row still gives four tabs, so TextZeilen does not drop it at the end.
QStringList TfrmZLWPTNotentabelleInsert::Eintraege() const
{
    QStringList zeilen;
    for (int r = 0; r < sgDaten->rowCount(); ++r) {
        QStringList zellen;
        for (int c = 1; c <= 5; ++c) {
            const QTableWidgetItem *it = sgDaten->item(r, c);
            zellen << (it ? it->text() : QString());
        }
        zeilen << zellen.join(QLatin1Char('\t'));
    }
    return zeilen;
}

// Writes tab-separated lines into the grid with the first cell at the given row and column. The
// grid grows when needed but never shrinks: 15 lines from row 3 on need 18 rows. Lines past row 50
// and cells past column 5 are dropped, and cells the lines don't reach keep their text.
void TfrmZLWPTNotentabelleInsert::EintraegeSetzen(const QStringList &zeilen, int zeile, int spalte)
{
    const int noetig = qMin(eAnzahlFaecher->maximum(), zeile + int(zeilen.size()));
    // The grid must have grown before the loop, which stops at its row count. The counter's signal
    // calls GridAnpassen at once, within setValue.
    if (noetig > eAnzahlFaecher->value())
        eAnzahlFaecher->setValue(noetig); // resizes the grid
    for (int i = 0; i < zeilen.size() && zeile + i < sgDaten->rowCount(); ++i) {
        const QStringList zellen = zeilen.at(i).split(QLatin1Char('\t'));
        for (int j = 0; j < zellen.size() && spalte + j <= 5; ++j) {
            const int c = spalte + j;
            // Text meant for the gap column is skipped but still uses up its place, so the cells
            // after it stay in step with columns 4 and 5.
            if (c == 0 || c == 3)
                continue;
            QTableWidgetItem *it = sgDaten->item(zeile + i, c);
            if (!it) {
                it = new QTableWidgetItem;
                sgDaten->setItem(zeile + i, c, it);
            }
            it->setText(zellen.at(j).trimmed());
        }
    }
}

bool TfrmZLWPTNotentabelleInsert::DateiSpeichern()
{
    return EintraegeInDateiSpeichern(this, Eintraege());
}

// Replaces all entries by those of a file. The old ones are cleared only once the file has been
// read, so cancelling or a failure leaves them untouched. Clearing is needed because a shorter
// file would otherwise leave old subjects standing below its own. The number of rows is not
// reduced.
bool TfrmZLWPTNotentabelleInsert::DateiLaden()
{
    const std::optional<QStringList> zeilen = EintraegeAusDateiLaden(this);
    if (!zeilen)
        return false;
    for (int r = 0; r < sgDaten->rowCount(); ++r)
        for (const int c : {1, 2, 4, 5})
            if (QTableWidgetItem *it = sgDaten->item(r, c))
                it->setText(QString());
    EintraegeSetzen(*zeilen, 0, 1);
    return true;
}

TNotentabelleEinstellungen TfrmZLWPTNotentabelleInsert::Einstellungen() const
{
    TNotentabelleEinstellungen e;
    e.Paare = eAnzahlSpalten->value();
    e.BreiteFach = eWidthFach->value();
    e.BreiteNote = eWidthNoten->value();
    e.Mittelabstand = eWidthMittelabstand->value();
    e.Zeilenhoehe = eHeightZeile->value();
    e.Zeilenabstand = eHeightAbstand->value();
    e.Schattierung = eShadingNotenfelder->value();
    e.RahmenNoten = eRahmenNoten->isChecked();
    e.RahmenUnten = eRahmenFach->isChecked();
    e.FuellenTab = eFachFillTab->isChecked();
    // The box keeps its tick while it is disabled, so the tick counts only with two pairs.
    e.Mittellinie = e.Paare == 2 && cbMittellinie->isChecked();
    e.FontFach = FFontFach;
    e.FontNoten = FFontNoten;
    return e;
}

// One entry per grid row, blank rows included, so the row counter alone decides the table's
// height: the 3 preset rows in a grid of 10 give 10 entries and 19 table rows.
QList<TNotentabelleFach> TfrmZLWPTNotentabelleInsert::Faecher() const
{
    auto text = [this](int r, int c) {
        const QTableWidgetItem *it = sgDaten->item(r, c);
        return it ? it->text().trimmed() : QString();
    };
    QList<TNotentabelleFach> liste;
    for (int r = 0; r < sgDaten->rowCount(); ++r)
        liste << TNotentabelleFach{text(r, 1), text(r, 2), text(r, 4), text(r, 5)};
    return liste;
}

// Stores the editor the table will go into, without showing the dialog. The editor has to stay
// alive until Einfuegen has run.
void TfrmZLWPTNotentabelleInsert::Vorbereiten(wp::Editor *aWPT)
{
    text1136 = aWPT;
}

// Shows the dialog modally. True means that a table was inserted, since the dialog is accepted
// only after Einfuegen succeeded.
bool TfrmZLWPTNotentabelleInsert::execute(wp::Editor *aWPT)
{
    Vorbereiten(aWPT);
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

// Inserts the table at the editor's cursor. False, with the document unchanged, when there is no
// editor, when it is read-only or when the user declines the question.
bool TfrmZLWPTNotentabelleInsert::Einfuegen()
{
    if (!text1136 || text1136->isReadOnly())
        return false;
    // A grade already on the form stands there twice afterwards: both places show the
    // one grade, which the office should know before the table goes in.
    QStringList schonDa;
    for (const TNotentabelleFach &f : Faecher())
        for (const QString &code : {f.Code1, f.Code2})
            if (!code.isEmpty() && !schonDa.contains(code) &&
                wp::fieldExists(text1136->wpDocument(), QStringLiteral("Note_") + code + QStringLiteral("@zeugnis")))
                schonDa << code;
    if (!schonDa.isEmpty() &&
        ShowQuestionDialog(this, QStringLiteral("F\u00E4cher schon im Formular"),
                           QStringLiteral("Die Noten der F\u00E4cher <b>") + MsgText(schonDa.join(QStringLiteral(", "))) +
                               QStringLiteral("</b> stehen bereits im Formular. Beide Stellen zeigen dieselbe Note."),
                           QStringLiteral("Trotzdem einf\u00FCgen"), QStringLiteral("Abbrechen")) != 1)
        return false;
    QTextCursor c = text1136->textCursor();
    // The edit block joins all the insertions, so that one undo removes the whole table. The
    // cursor is passed by reference and comes back standing behind the table, where the editor's
    // own cursor is then set.
    c.beginEditBlock();
    NotentabelleEinfuegen(text1136->wpDocument(), c, Einstellungen(), Faecher());
    c.endEditBlock();
    text1136->setTextCursor(c);
    text1136->setModified(true);
    text1136->viewport()->update();
    return true;
}

// Builds a new dialog for each call, so settings and subjects start from the presets again and
// nothing typed earlier is carried over. True when a table was inserted.
bool ShowNotentabelleInsert(QWidget *owner, wp::Editor &editor)
{
    TfrmZLWPTNotentabelleInsert dialog(owner);
    return dialog.execute(&editor);
}
