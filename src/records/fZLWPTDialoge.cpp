/*
 * Holds the text editor's dialogs for view options, choice texts, paragraph breaks, document
 * variables, page background and table properties, and the commands that edit tables and insert
 * rotated text. Each dialog builds its fields in the constructor and is shown through run(); the
 * free functions create it on the stack and report by their result whether something was done.
 * After Cancel neither the editor nor its document is changed. Some dialogs write their result
 * themselves, such as the paragraph and background ones, while the variable and table dialogs only
 * collect input that their callers check and write. View options live in the global
 * WPTAnsichtOptionen, the background in the document's variables HG and RM4, and table settings in
 * the table's own format.
 */
#include "records/fZLWPTDialoge.h"

#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Objects.h"
#include "platform/wp/Tables.h"
#include "records/ZLWPT.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextTable>
#include <QVBoxLayout>

namespace {

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &text)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// "&OK"/"OK" and "Abbrechen" at the bottom right.
QDialogButtonBox *okCancel(QDialog *dialog, const QString &okText = QStringLiteral("&OK"))
{
    // The roles, not the order of these calls, decide which signal a button raises and where the
    // style places it. OK is the default button, so Enter accepts.
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *ok = buttons->addButton(okText, QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btAbbrechen"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Everything but Accepted counts as cancel, so closing the window by its frame changes nothing
// either.
bool run(QDialog *dialog)
{
    return ui::Presenter::instance().execDialog(dialog) == QDialog::Accepted;
}

QSpinBox *numberBox(QWidget *parent, const char *name, const QString &hint, int step = 1)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    // Qt's own default range ends at 99, so the range must be set before a value is loaded. Values
    // outside are clamped: a stored -5 appears as 0.
    spin->setRange(0, 99999);
    spin->setSingleStep(step);
    spin->setToolTip(hint);
    return spin;
}

// Holds centimetres with two decimals, so a loaded value is rounded: 2.546 reads back as 2.55. The
// table dialog uses 0 for "no fixed size".
QDoubleSpinBox *cmBox(QWidget *parent, const char *name, const QString &hint = QString())
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setDecimals(2);
    spin->setRange(0, 100);
    spin->setSingleStep(0.1);
    spin->setToolTip(hint);
    return spin;
}

QComboBox *choiceBox(QWidget *parent, const char *name, const QStringList &items)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    return box;
}

// A whole number or 0.
int wholeNumber(const QString &text)
{
    // " 12 " gives 12, while an empty text, "12.5", "abc" or a number too large for an int gives
    // 0. Missing parts of a stored variable therefore load as 0.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

}  // namespace

// --- View options

TfrmZLWPTOptions::TfrmZLWPTOptions(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmZLWPTOptions"));
    setWindowTitle(QStringLiteral("Textverarbeitung anpassen"));
    auto *layout = new QVBoxLayout(this);
    cbKorrektAnfuehrungszeichen = checkBox(this, "cbKorrektAnfuehrungszeichen",
                                           QStringLiteral(" \"Gerade\" durch \"typografische\" Anführungszeichen ersetzen"));
    cbShowCR = checkBox(this, "cbShowCR", QStringLiteral(" Absatz- und Formatierungszeichen anzeigen"));
    cbShowSPC = checkBox(this, "cbShowSPC", QStringLiteral(" Leerzeichen anzeigen"));
    cbShowGridlines = checkBox(this, "cbShowGridlines", QStringLiteral(" &Gitterlinien in Tabellen anzeigen"));
    cbShowFields = checkBox(this, "cbShowFields", QStringLiteral(" Fel&dmarkierungen für Formular- u. Datenfelder anzeigen"));
    cbShowBookmarks = checkBox(this, "cbShowBookmarks", QStringLiteral(" Textmarken anzeigen"));
    cbShowToolbar = checkBox(this, "cbShowToolbar", QStringLiteral(" Werkzeugleiste anzeigen"));
    for (QCheckBox *box : {cbKorrektAnfuehrungszeichen, cbShowCR, cbShowSPC, cbShowGridlines, cbShowFields,
                           cbShowBookmarks, cbShowToolbar})
        layout->addWidget(box);
    auto *row = new QHBoxLayout;
    btStandardwerte = new QPushButton(QStringLiteral("Standardwerte"), this);
    btStandardwerte->setObjectName(QStringLiteral("btStandardwerte"));
    connect(btStandardwerte, &QPushButton::clicked, this, &TfrmZLWPTOptions::Standardwerte);
    row->addWidget(btStandardwerte);
    row->addStretch();
    row->addWidget(okCancel(this));
    layout->addLayout(row);
}

// The editor argument is not used, because the options are global; ShowWPTOptions() applies them
// to the editor after OK. The boxes are loaded anew on each run, so changes that were cancelled do
// not come back.
bool TfrmZLWPTOptions::execute(wp::Editor *)
{
    const TWPTAnsichtOptionen &o = WPTAnsichtOptionen;
    cbKorrektAnfuehrungszeichen->setChecked(o.KorrektAnfuehrungszeichen);
    cbShowCR->setChecked(o.ShowCR);
    cbShowSPC->setChecked(o.ShowSPC);
    cbShowGridlines->setChecked(o.ShowGridlines);
    cbShowFields->setChecked(o.ShowFields);
    cbShowBookmarks->setChecked(o.ShowBookmarks);
    cbShowToolbar->setChecked(o.ShowToolbar);
    if (!run(this))
        return false;
    // Written only after OK; until then the global keeps the old options, even if the user pressed
    // "Standardwerte" in between.
    TWPTAnsichtOptionen &w = WPTAnsichtOptionen;
    w.KorrektAnfuehrungszeichen = cbKorrektAnfuehrungszeichen->isChecked();
    w.ShowCR = cbShowCR->isChecked();
    w.ShowSPC = cbShowSPC->isChecked();
    w.ShowGridlines = cbShowGridlines->isChecked();
    w.ShowFields = cbShowFields->isChecked();
    w.ShowBookmarks = cbShowBookmarks->isChecked();
    w.ShowToolbar = cbShowToolbar->isChecked();
    return true;
}

// Sets only the check boxes, after a question whose first button must be chosen. The defaults take
// effect with OK in execute(), and Cancel still discards them. The toolbar box keeps its state.
void TfrmZLWPTOptions::Standardwerte()
{
    if (ShowQuestionDialog(this, QStringLiteral("Einstellungen zurücksetzen"),
                           QStringLiteral("Möchten Sie die Einstellungen der Textverarbeitung auf die empfohlenen "
                                          "Standardwerte zurücksetzen?"),
                           QStringLiteral("Einstellungen zurücksetzen"), QStringLiteral("Abbrechen")) != 1)
        return;
    cbShowCR->setChecked(true);
    cbShowSPC->setChecked(true);
    cbShowGridlines->setChecked(true);
    cbKorrektAnfuehrungszeichen->setChecked(true);
    cbShowFields->setChecked(false);
    cbShowBookmarks->setChecked(false);
    ui::Presenter::instance().signal(QString());
}

// --- Link / choice text

TfrmZLWPTHyperlink::TfrmZLWPTHyperlink(QWidget *owner) : QDialog(owner)
{
    // One dialog for two uses: InsertAuswahltext() replaces the title and both labels before it
    // shows it, which is why the labels are members.
    setObjectName(QStringLiteral("frmZLWPTHyperlink"));
    setWindowTitle(QStringLiteral("Link einfügen"));
    auto *layout = new QVBoxLayout(this);
    lbText = new QLabel(QStringLiteral("Text"), this);
    lbText->setObjectName(QStringLiteral("lbText"));
    edText = new QLineEdit(this);
    edText->setObjectName(QStringLiteral("edText"));
    lbLink = new QLabel(QStringLiteral("Link"), this);
    lbLink->setObjectName(QStringLiteral("lbLink"));
    edLink = new QLineEdit(this);
    edLink->setObjectName(QStringLiteral("edLink"));
    edLink->setMinimumWidth(380);
    edLink->setToolTip(QStringLiteral(
        "Zuerst wird der Standardtext in das Dokument eingefügt. Wenn Sie später auf den Standardtext klicken, "
        "werden die Auswahlmöglichkeiten angeboten.\n"
        "Eine Auswahlmöglichkeit mit Leerzeichen wird in doppelte Anführungszeichen gesetzt.\n\n"
        "Beispiel:\nStandardtext: Guten Tag\n"
        "Auswahlmöglichkeiten: Hallo, Tach, \"Moin Moin\", \"Guten Abend\""));
    lbText->setBuddy(edText);
    lbLink->setBuddy(edLink);
    for (QWidget *w : std::initializer_list<QWidget *>{lbText, edText, lbLink, edLink})
        layout->addWidget(w);
    layout->addWidget(okCancel(this));
}

// LinkText and LinkURL are filled even after Cancel, so a caller must go by the result. True needs
// OK and two non-empty fields; nothing is trimmed, so a single space counts as filled.
bool TfrmZLWPTHyperlink::execute()
{
    edText->setFocus();
    const bool ok = run(this);
    LinkText = edText->text();
    LinkURL = edLink->text();
    return ok && !LinkText.isEmpty() && !LinkURL.isEmpty();
}

// --- Line and page breaks

TfrmZLWPTAbsatzkontrolle::TfrmZLWPTAbsatzkontrolle(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmZLWPTAbsatzkontrolle"));
    setWindowTitle(QStringLiteral("Zeilen- und Seitenumbruch"));
    auto *layout = new QVBoxLayout(this);
    cbAbsatzkontrolle = checkBox(this, "cbAbsatzkontrolle", QStringLiteral(" Absatzkontrolle"));
    cbNichtTrennen = checkBox(this, "cbNichtTrennen", QStringLiteral(" Diesen Absatz nicht vom nächsten Absatz trennen"));
    cbZusammenhalten = checkBox(this, "cbZusammenhalten", QStringLiteral(" Diesen Absatz zusammenhalten"));
    layout->addWidget(cbAbsatzkontrolle);
    layout->addWidget(cbNichtTrennen);
    layout->addWidget(cbZusammenhalten);
    layout->addWidget(okCancel(this));
}

// Mixes two scopes: widow control is a pagination option of the editor, the other two boxes are
// properties of single paragraphs. They load from the cursor's paragraph, but OK writes them to
// each selected paragraph, also where these differed before.
bool TfrmZLWPTAbsatzkontrolle::execute(wp::Editor *aWPT)
{
    const QTextBlockFormat current = aWPT->textCursor().blockFormat();
    cbAbsatzkontrolle->setChecked(aWPT->widowControl());
    cbNichtTrennen->setChecked(current.boolProperty(wp::KeepWithNextProperty));
    cbZusammenhalten->setChecked(current.boolProperty(wp::KeepTogetherProperty));
    if (!run(this))
        return false;
    // Changes a copy of the current options, so the fields not named here keep their values.
    wp::PaginationOptions options = aWPT->paginationOptions();
    options.widowControl = cbAbsatzkontrolle->isChecked();
    options.keepRules = true;
    aWPT->setPaginationOptions(options);
    // The selection's paragraphs, or the current one.
    QTextCursor c = aWPT->textCursor();
    QTextDocument *doc = aWPT->document();
    // selectionStart() is the smaller position whichever way the user dragged, so the walk from
    // first to last runs forward. Without a selection both ends are the cursor and the loop
    // handles one paragraph.
    QTextBlock first = doc->findBlock(c.selectionStart());
    const QTextBlock last = doc->findBlock(c.selectionEnd());
    // A cursor of its own leaves the user's selection alone, and the edit block makes the changes
    // to the paragraphs one undo step.
    QTextCursor edit(doc);
    edit.beginEditBlock();
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        for (auto [property, on] : {std::pair{int(wp::KeepWithNextProperty), cbNichtTrennen->isChecked()},
                                    std::pair{int(wp::KeepTogetherProperty), cbZusammenhalten->isChecked()}}) {
            // Switching off removes the property instead of storing false; boolProperty() reads a
            // missing one as false, so the boxes load the same.
            if (on)
                f.setProperty(property, true);
            else
                f.clearProperty(property);
        }
        edit.setPosition(b.position());
        // f began as the paragraph's full format, so indents, spacing and the like survive the
        // replacement.
        edit.setBlockFormat(f);
        // Tested after the change, so that the last paragraph is included.
        if (b == last)
            break;
    }
    edit.endEditBlock();
    // Comes after the edit block, when the selected paragraphs carry their new properties.
    aWPT->refreshPages();
    return true;
}

// --- Document variable

TfrmZLWPRTFVariableSet::TfrmZLWPRTFVariableSet(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmZLWPRTFVariableSet"));
    setWindowTitle(QStringLiteral(" Dokumentvariable einfügen"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edWert = new QLineEdit(this);
    edWert->setObjectName(QStringLiteral("edWert"));
    edWert->setMinimumWidth(300);
    form->addRow(QStringLiteral("Name"), edName);
    form->addRow(QStringLiteral("Wert"), edWert);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));
}

// Reports only OK or Cancel; SetRTFVariableDialog() checks the name and writes the variable.
bool TfrmZLWPRTFVariableSet::execute()
{
    edName->setFocus();
    return run(this);
}

// --- Background picture and page frame

TfrmZLWPTWatermark::TfrmZLWPTWatermark(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmZLWPTWatermark"));
    setWindowTitle(QStringLiteral(" Formularhintergrund"));
    auto *layout = new QVBoxLayout(this);

    auto *picture = new QGroupBox(QStringLiteral("Hintergrundbild"), this);
    auto *pg = new QGridLayout(picture);
    eWasserzeichenFile = new QComboBox(picture);
    eWasserzeichenFile->setObjectName(QStringLiteral("eWasserzeichenFile"));
    eWasserzeichenFile->setMinimumWidth(220);
    eWasserzeichenX = numberBox(picture, "eWasserzeichenX", QStringLiteral("X = Abstand vom linken Seitenrand (1/10mm)"));
    eWasserzeichenY = numberBox(picture, "eWasserzeichenY", QStringLiteral("Y = Abstand vom oberen Seitenrand in 1/10mm"));
    eWasserzeichenB = numberBox(picture, "eWasserzeichenB", QStringLiteral("B = Breite in 1/10mm"));
    eWasserzeichenH = numberBox(picture, "eWasserzeichenH", QStringLiteral("H = Höhe in 1/10mm"));
    pg->addWidget(new QLabel(QStringLiteral("Bilddatei"), picture), 0, 0);
    pg->addWidget(eWasserzeichenFile, 0, 1, 1, 3);
    pg->addWidget(new QLabel(QStringLiteral("X"), picture), 1, 0);
    pg->addWidget(eWasserzeichenX, 1, 1);
    pg->addWidget(new QLabel(QStringLiteral("Y"), picture), 1, 2);
    pg->addWidget(eWasserzeichenY, 1, 3);
    pg->addWidget(new QLabel(QStringLiteral("B"), picture), 2, 0);
    pg->addWidget(eWasserzeichenB, 2, 1);
    pg->addWidget(new QLabel(QStringLiteral("H"), picture), 2, 2);
    pg->addWidget(eWasserzeichenH, 2, 3);
    cbBildschirm = checkBox(picture, "cbBildschirm", QStringLiteral(" Hintergrundbild auch am Bildschirm anzeigen"));
    cbBildschirm->setChecked(true);
    // The box shows a fixed state, so Execute() does not read it.
    cbBildschirm->setEnabled(false);
    pg->addWidget(cbBildschirm, 3, 0, 1, 4);
    auto *explanation = ZLTextLabel(
        QStringLiteral(
            "Das ausgewählte Bild wird als Hintergrund hinter dem Formular gedruckt. Die Grafikdatei (WMF, "
            "JPG, PNG, BMP) muss innerhalb des Formularordners im Unterordner \"Bilder\" gespeichert "
            "werden."),
        QString(), picture);
    pg->addWidget(explanation, 4, 0, 1, 4);
    layout->addWidget(picture);

    auto *frame = new QGroupBox(QStringLiteral("Rahmen"), this);
    auto *fg = new QGridLayout(frame);
    const QString hint = QStringLiteral("Abstand vom Seitenrand in 1/10mm");
    // The fields count tenths of a millimetre, so a step of 10 moves the frame by one millimetre.
    eRahmenLinks = numberBox(frame, "eRahmenLinks", hint, 10);
    eRahmenOben = numberBox(frame, "eRahmenOben", hint, 10);
    eRahmenRechts = numberBox(frame, "eRahmenRechts", hint, 10);
    eRahmenUnten = numberBox(frame, "eRahmenUnten", hint, 10);
    eRahmenBreite = numberBox(frame, "eRahmenBreite", QString());
    eRahmenBreite->setRange(1, 6);
    eRahmenBreite->setValue(1);
    eRahmenBreite->setEnabled(false);
    fg->addWidget(new QLabel(QStringLiteral("Links"), frame), 0, 0);
    fg->addWidget(eRahmenLinks, 0, 1);
    fg->addWidget(new QLabel(QStringLiteral("Oben"), frame), 0, 2);
    fg->addWidget(eRahmenOben, 0, 3);
    fg->addWidget(new QLabel(QStringLiteral("Rechts"), frame), 1, 0);
    fg->addWidget(eRahmenRechts, 1, 1);
    fg->addWidget(new QLabel(QStringLiteral("Unten"), frame), 1, 2);
    fg->addWidget(eRahmenUnten, 1, 3);
    fg->addWidget(new QLabel(QStringLiteral("Rahmenstärke"), frame), 2, 0);
    fg->addWidget(eRahmenBreite, 2, 1);
    layout->addWidget(frame);
    layout->addWidget(okCancel(this, QStringLiteral("OK")));
}

// Loads the fields from the variables HG, "file;X;Y;width;height", and RM4,
// "left;top;right;bottom", and writes both back after OK. For example, "Logo.png;100;150;500;300"
// is a picture 10 mm from the left and 15 mm from the top, 50 mm wide and 30 mm high. Marking the
// document modified is left to ShowFormularhintergrund().
bool TfrmZLWPTWatermark::Execute(wp::Editor *aWPT, const QString &aImageDir)
{
    wp::Document &doc = aWPT->wpDocument();
    QString folder = aImageDir;
    // A folder from the caller wins over the program's template folder. With neither, the list
    // holds "<kein>" and at most a stored picture lying beside the document.
    if (folder.isEmpty() && gProg)
        folder = gProg->TemplateImageDir();
    const QString none = QStringLiteral("<kein>");
    QStringList names;
    if (!folder.isEmpty()) {
        const QDir dir(folder);
        // Name filters ignore case here, so "LOGO.JPG" is found too. The list stays grouped by
        // pattern, bitmaps first.
        for (const char *pattern : {"*.bmp", "*.wmf", "*.jpg", "*.png"})
            names += dir.entryList({QString::fromLatin1(pattern)}, QDir::Files, QDir::Unsorted);
    }
    // An empty variable splits into one empty part, and value() returns an empty text for parts
    // that are not there, so a short or missing entry needs no special case.
    const QStringList hg = GetRTFVariable(doc, QStringLiteral("HG")).split(QLatin1Char(';'));
    const QString current = hg.value(0).trimmed();
    // The painter also finds the picture beside the document: keep it choosable,
    // so that "OK" does not drop it.
    if (!current.isEmpty() && !names.contains(current, Qt::CaseInsensitive) && !doc.fileName().isEmpty()) {
        const QDir beside = QFileInfo(doc.fileName()).absoluteDir();
        for (const QString &entry : beside.entryList(QDir::Files)) {
            if (entry.compare(current, Qt::CaseInsensitive) == 0) {
                // Adds the stored spelling, not the one on disk, so OK writes the name back
                // unchanged.
                names.append(current);
                break;
            }
        }
    }
    eWasserzeichenFile->clear();
    eWasserzeichenFile->addItem(none);
    eWasserzeichenFile->addItems(names);
    int index = 0;
    for (int i = 0; i < names.size(); ++i) {
        if (!current.isEmpty() && names[i].compare(current, Qt::CaseInsensitive) == 0) {
            // Shifted by one because "<kein>" is entry 0. A stored picture that was found nowhere
            // leaves index 0, and OK then removes it.
            index = i + 1;
            break;
        }
    }
    eWasserzeichenFile->setCurrentIndex(index);
    eWasserzeichenX->setValue(wholeNumber(hg.value(1)));
    eWasserzeichenY->setValue(wholeNumber(hg.value(2)));
    eWasserzeichenB->setValue(wholeNumber(hg.value(3)));
    eWasserzeichenH->setValue(wholeNumber(hg.value(4)));
    const QStringList rm4 = GetRTFVariable(doc, QStringLiteral("RM4")).split(QLatin1Char(';'));
    eRahmenLinks->setValue(wholeNumber(rm4.value(0)));
    eRahmenOben->setValue(wholeNumber(rm4.value(1)));
    eRahmenRechts->setValue(wholeNumber(rm4.value(2)));
    eRahmenUnten->setValue(wholeNumber(rm4.value(3)));
    if (!run(this))
        return false;

    const QString file = eWasserzeichenFile->currentText().trimmed();
    // Without a picture the whole entry is emptied, and its position and size go with it.
    if (eWasserzeichenFile->currentIndex() <= 0 || file.isEmpty())
        SetRTFVariable(doc, QStringLiteral("HG"), QString());
    else
        SetRTFVariable(doc, QStringLiteral("HG"),
                       QStringList{file, QString::number(eWasserzeichenX->value()), QString::number(eWasserzeichenY->value()),
                                   QString::number(eWasserzeichenB->value()), QString::number(eWasserzeichenH->value())}
                           .join(QLatin1Char(';')));
    const QList<QSpinBox *> frame{eRahmenLinks, eRahmenOben, eRahmenRechts, eRahmenUnten};
    // A frame needs all four distances above 0. "200;150;150;150" is stored as it is, but one 0
    // among them empties RM4 and so removes the frame.
    bool complete = true;
    QStringList parts;
    for (QSpinBox *box : frame) {
        complete = complete && box->value() > 0;
        parts.append(QString::number(box->value()));
    }
    SetRTFVariable(doc, QStringLiteral("RM4"), complete ? parts.join(QLatin1Char(';')) : QString());
    return true;
}

// --- Table properties

TfrmZLWPTTabelleneigenschaften::TfrmZLWPTTabelleneigenschaften(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmZLWPTTabelleneigenschaften"));
    setWindowTitle(QStringLiteral("Tabelleneigenschaften"));
    auto *layout = new QVBoxLayout(this);
    auto *nameRow = new QFormLayout;
    eTableName = new QLineEdit(this);
    eTableName->setObjectName(QStringLiteral("eTableName"));
    nameRow->addRow(QStringLiteral("Tabellenname"), eTableName);
    layout->addLayout(nameRow);

    auto *table = new QGroupBox(QStringLiteral("Tabelle "), this);
    auto *tf = new QFormLayout(table);
    eTableWidth = cmBox(table, "eTableWidth");
    // ShowTabelleneigenschaften() fills and reads the three choice boxes of this dialog by index,
    // so the order of the entries carries meaning: here 0 is left, 1 centred and 2 right.
    // Reordering them needs the same change there.
    cbTableBoxAlign = choiceBox(table, "cbTableBoxAlign", {QStringLiteral("links"), QStringLiteral("zentriert"), QStringLiteral("rechts")});
    tf->addRow(QStringLiteral("Breite der Tabelle (cm)"), eTableWidth);
    tf->addRow(QStringLiteral("Position der Tabelle auf Seite"), cbTableBoxAlign);
    layout->addWidget(table);

    auto *columns = new QGroupBox(QStringLiteral("Spalten "), this);
    auto *cf = new QFormLayout(columns);
    eCellWidth = cmBox(columns, "eCellWidth", QStringLiteral("Breite der markierten Spalte(n)"));
    cbVertAlign = choiceBox(columns, "cbVertAlign", {QStringLiteral("oben"), QStringLiteral("zentriert"), QStringLiteral("unten")});
    cf->addRow(QStringLiteral("Spaltenbreite (cm)"), eCellWidth);
    cf->addRow(QStringLiteral("Vertikale Ausrichtung"), cbVertAlign);
    layout->addWidget(columns);

    auto *rows = new QGroupBox(QStringLiteral("Zeilen "), this);
    auto *rf = new QFormLayout(rows);
    eRowHeight = cmBox(rows, "eRowHeight", QStringLiteral("Zeilenhöhe der markierten Zeile(n)"));
    cbRowheightFormat = choiceBox(rows, "cbRowheightFormat", {QStringLiteral("mindestens"), QStringLiteral("genau")});
    rf->addRow(QStringLiteral("Zeilenhöhe (cm)"), eRowHeight);
    rf->addRow(QString(), cbRowheightFormat);
    layout->addWidget(rows);
    layout->addWidget(okCancel(this));
}

// Expects the fields to be filled already; the caller reads them after true and does the
// converting and writing.
bool TfrmZLWPTTabelleneigenschaften::execute()
{
    return run(this);
}

// --- Wrappers

void ApplyWPTAnsichtOptionen(wp::Editor &editor)
{
    // Passes on five of the seven options. ShowGridlines and ShowToolbar are not applied here, so
    // whoever changes them must see to their effect elsewhere.
    const TWPTAnsichtOptionen &o = WPTAnsichtOptionen;
    editor.setTypographicQuotes(o.KorrektAnfuehrungszeichen);
    editor.setViewMarks(wp::ViewMarks{o.ShowFields, o.ShowBookmarks});
    editor.setShowMarks(o.ShowCR, o.ShowSPC);
}

// The editor may be null: the options are then only stored in the global, and true still means
// that the user pressed OK.
bool ShowWPTOptions(QWidget *owner, wp::Editor *editor)
{
    TfrmZLWPTOptions dialog(owner);
    if (!dialog.execute(editor))
        return false;
    if (editor) {
        editor->setModified(true);
        ApplyWPTAnsichtOptionen(*editor);
        editor->viewport()->update();
    }
    return true;
}

// The dialog's text becomes the standard text and its link field the list of choices, as in "Guten
// Tag" with "Hallo, Tach". Whether the cursor may be edited is asked only after the dialog; if
// not, nothing is inserted.
bool InsertAuswahltext(wp::Editor &editor)
{
    TfrmZLWPTHyperlink dialog(&editor);
    dialog.setWindowTitle(QStringLiteral("Auswahltext einfügen"));
    dialog.lbText->setText(QStringLiteral("Standardtext"));
    dialog.lbLink->setText(QStringLiteral("Auswahlmöglichkeiten (durch Komma getrennt)"));
    if (!dialog.execute() || !editor.canEditHere())
        return false;
    QTextCursor c = editor.textCursor();
    wp::insertChoiceText(c, dialog.LinkText, dialog.LinkURL);
    // textCursor() returned a copy, so the editor's own cursor moves behind the insertion only
    // when the copy is set back.
    editor.setTextCursor(c);
    editor.setModified(true);
    return true;
}

bool ShowAbsatzkontrolle(wp::Editor &editor)
{
    TfrmZLWPTAbsatzkontrolle dialog(&editor);
    return dialog.execute(&editor);
}

// Execute() writes nothing but the two variables, so the modified mark, the page refresh and the
// repaint have to follow here.
bool ShowFormularhintergrund(wp::Editor &editor, const QString &imageDir)
{
    TfrmZLWPTWatermark dialog(&editor);
    if (!dialog.Execute(&editor, imageDir))
        return false;
    editor.setModified(true);
    editor.refreshPages();
    editor.viewport()->update();
    return true;
}

bool SetRTFVariableDialog(wp::Editor &editor)
{
    TfrmZLWPRTFVariableSet dialog(&editor);
    if (!dialog.execute())
        return false;
    // A variable needs a name; an empty one could never be read back.
    const QString name = dialog.edName->text().trimmed();
    if (name.isEmpty())
        return false;
    // Only the name is trimmed: " Klasse " becomes "Klasse", while the value is passed on as
    // typed, including spaces or nothing at all.
    SetRTFVariable(editor.wpDocument(), name, dialog.edWert->text());
    editor.setModified(true);
    return true;
}

namespace {

// Lengths of the table format are pixels at 96 dpi; the dialog shows centimetres.
double pxToCm(qreal px)
{
    // An inch is 96 pixels or 1440 twips, hence 15 twips to a pixel: 96 px become 1440 twips and
    // 2.54 cm.
    return TwipsToCm(int(std::lround(px * 15.0)));
}
// The way back: 2.54 cm are 1440 twips and 96 px. Dividing by 15.0 keeps fractions of a pixel, so
// small changes in centimetres are not lost.
qreal cmToPx(double cm)
{
    return CmToTwips(cm) / 15.0;
}

// The table the cursor stands in; without one the user is told where to put it.
QTextTable *tabelleAmCursor(QWidget *owner, const QTextCursor &cursor)
{
    QTextTable *table = cursor.currentTable();
    // The message is shown here, so callers just return false on null and add none of their own.
    if (!table)
        ShowMessageDialog(owner, QStringLiteral("Keine Tabelle ausgewählt"),
                          QStringLiteral("Bitte setzen Sie zunächst den Cursor in die Tabelle"), QStringLiteral("I"));
    return table;
}

}  // namespace

// Fills the dialog from the cell at the cursor and writes the result to the selected cells,
// columns and rows. Sizes that are not fixed appear as 0, and a 0 left as it was means "do not
// touch".
bool ShowTabelleneigenschaften(QWidget *owner, wp::Editor &editor)
{
    QTextCursor cursor = editor.textCursor();
    QTextTable *table = tabelleAmCursor(owner, cursor);
    if (!table)
        return false;
    const QTextTableCell cell = table->cellAt(cursor);
    // This is a copy; widths and alignment reach the table only with setFormat() below.
    QTextTableFormat tf = table->format();
    const QTextLength width = tf.width();
    // Only a fixed width can be given in centimetres; a percentage or automatic width shows as 0.
    const double tableWidth = width.type() == QTextLength::FixedLength ? pxToCm(width.rawValue()) : 0;
    QList<QTextLength> columns = tf.columnWidthConstraints();
    // The format may hold fewer widths than the table has columns, or none. Padding with automatic
    // lengths keeps columns[c] below within the list: two widths in a table of four columns get
    // two more entries.
    while (columns.size() < table->columns())
        columns.append(QTextLength());
    const QTextLength column = columns.value(cell.column());
    const double cellWidth = column.type() == QTextLength::FixedLength ? pxToCm(column.rawValue()) : 0;
    const QTextCharFormat::VerticalAlignment valign = cell.format().verticalAlignment();

    TfrmZLWPTTabelleneigenschaften dialog(owner);
    dialog.eTableName->setText(wp::tableName(table));
    dialog.eTableWidth->setValue(tableWidth);
    // The mask drops vertical flags. An alignment that is neither centred nor right, including
    // none, shows as left.
    const Qt::Alignment align = tf.alignment() & Qt::AlignHorizontal_Mask;
    dialog.cbTableBoxAlign->setCurrentIndex(align & Qt::AlignHCenter ? 1 : align & Qt::AlignRight ? 2 : 0);
    dialog.eCellWidth->setValue(cellWidth);
    dialog.cbVertAlign->setCurrentIndex(valign == QTextCharFormat::AlignMiddle ? 1 : valign == QTextCharFormat::AlignBottom ? 2 : 0);
    bool exact = false;
    const int rowTwips = wp::rowHeight(table, cell.row(), &exact);
    dialog.eRowHeight->setValue(TwipsToCm(rowTwips));
    // "genau" is offered only together with a set height; a row without one shows "mindestens".
    dialog.cbRowheightFormat->setCurrentIndex(exact && rowTwips > 0 ? 1 : 0);
    if (!dialog.execute())
        return false;

    // This cursor edits nothing itself. Its edit block groups the changes made to the table below,
    // so one undo takes them back together.
    QTextCursor edit(editor.document());
    edit.beginEditBlock();
    // The selected cells, or the cell at the cursor.
    int row0 = cell.row(), rows = 1, column0 = cell.column(), cols = 1;
    // True only when the selection spans several cells. Marked text inside one cell is not enough,
    // and the cell at the cursor stays the target.
    if (cursor.hasComplexSelection())
        cursor.selectedTableCells(&row0, &rows, &column0, &cols);
    const double newCellWidth = dialog.eCellWidth->value();
    // Skips the case of 0 before and 0 after, since a column of 30 percent also shows 0 and would
    // otherwise lose its percentage. Entering 4 fixes the selected columns at 4 cm each; going
    // from 4 to 0 makes them automatic again.
    if (!(cellWidth == 0 && newCellWidth == 0)) {
        for (int c = column0; c < column0 + cols; ++c)
            columns[c] = newCellWidth > 0 ? QTextLength(QTextLength::FixedLength, cmToPx(newCellWidth)) : QTextLength();
        tf.setColumnWidthConstraints(columns);
    }
    const double newWidth = dialog.eTableWidth->value();
    // Same rule as for the columns. The position is written only in this branch, so a table that
    // neither had nor gets a fixed width keeps its alignment.
    if (!(tableWidth == 0 && newWidth == 0)) {
        if (newWidth > 0)
            tf.setWidth(QTextLength(QTextLength::FixedLength, cmToPx(newWidth)));
        else
            tf.clearProperty(QTextFormat::FrameWidth);
        const int box = dialog.cbTableBoxAlign->currentIndex();
        tf.setAlignment(box == 1 ? Qt::AlignHCenter : box == 2 ? Qt::AlignRight : Qt::AlignLeft);
    }
    table->setFormat(tf);
    for (int r = row0; r < row0 + rows; ++r) {
        for (int c = column0; c < column0 + cols; ++c) {
            // Inside a merged cell several positions return the same cell, which then simply
            // receives the same format again.
            QTextTableCell target = table->cellAt(r, c);
            QTextCharFormat f = target.format();
            const int v = dialog.cbVertAlign->currentIndex();
            // "oben" is stored as a missing property, which reads back as neither middle nor
            // bottom and so shows as entry 0 again.
            if (v == 0)
                f.clearProperty(QTextFormat::TextVerticalAlignment);
            else
                f.setVerticalAlignment(v == 1 ? QTextCharFormat::AlignMiddle : QTextCharFormat::AlignBottom);
            target.setFormat(f);
        }
    }
    const double newRowHeight = dialog.eRowHeight->value();
    // With no height before and none now, the rows are left alone and the choice of "mindestens"
    // or "genau" has no effect. Otherwise 1.27 cm becomes 720 twips.
    if (!(rowTwips == 0 && newRowHeight == 0)) {
        const int twips = newRowHeight > 0 ? CmToTwips(newRowHeight) : 0;
        const bool genau = dialog.cbRowheightFormat->currentIndex() == 1;
        // The row whose height the dialog showed comes first, then the other selected rows without
        // repeating it: cursor in row 2 and rows 1 to 3 selected gives 2, 1, 3.
        QList<int> rowsToSet{cell.row()};
        for (int r = row0; r < row0 + rows; ++r) {
            if (!rowsToSet.contains(r))
                rowsToSet.append(r);
        }
        for (int r : rowsToSet)
            wp::setRowHeight(table, r, twips, genau);
    }
    wp::setTableName(table, dialog.eTableName->text());
    edit.endEditBlock();
    editor.setModified(true);
    editor.refreshPages();
    return true;
}

// The actions keep the owner pointer, a reference to the editor and a copy of the callback. The
// connections end with the owner, but the editor must live as long as an action can be triggered.
// The callback runs after each command, with false when nothing was changed.
void TabellenbefehleEinfuegen(QMenu *menu, QWidget *owner, wp::Editor &editor,
                              const std::function<void(bool)> &geaendert)
{
    // The umlauts are written as escapes, so the texts do not depend on the encoding the source is
    // read with.
    const std::pair<const char16_t *, TTabellenBefehl> befehle[] = {
        {u"Spalte einf\u00FCgen", TTabellenBefehl::SpalteEinfuegen},
        {u"Spalte l\u00F6schen", TTabellenBefehl::SpalteLoeschen},
        {u"Zeile l\u00F6schen", TTabellenBefehl::ZeileLoeschen},
        {u"Zeile einf\u00FCgen", TTabellenBefehl::ZeileEinfuegen},
    };
    for (const auto &[text, befehl] : befehle)
        QObject::connect(menu->addAction(QString::fromUtf16(text)), &QAction::triggered, owner,
                         [owner, &editor, befehl, geaendert] { geaendert(TabelleBearbeiten(owner, editor, befehl)); });
}

// Runs one command on the cell at the cursor. False means the table is unchanged: the editor is
// read-only, the cursor is in no table, form protection forbids the command, or there is no
// neighbour cell to merge with.
bool TabelleBearbeiten(QWidget *owner, wp::Editor &editor, TTabellenBefehl befehl)
{
    if (editor.isReadOnly())
        return false;
    QTextCursor cursor = editor.textCursor();
    QTextTable *table = tabelleAmCursor(owner, cursor);
    if (!table)
        return false;
    // Form protection blocks only these four commands; splitting and merging cells stay possible
    // while it is on.
    const bool zeilenSpalten = befehl == TTabellenBefehl::ZeileEinfuegen || befehl == TTabellenBefehl::ZeileLoeschen ||
                               befehl == TTabellenBefehl::SpalteEinfuegen || befehl == TTabellenBefehl::SpalteLoeschen;
    if (zeilenSpalten && editor.formProtection()) {
        ShowMessageDialog(owner, QStringLiteral("Tabellen bearbeiten"),
                          QStringLiteral("Zeilen und Spalten können nur bei ausgeschaltetem Formularschutz eingefügt "
                                         "oder gelöscht werden.<br><br>Schalten Sie den Formularschutz mit "
                                         "\"Formularschutz ein-/ausschalten\" vorübergehend aus."),
                          QStringLiteral("I"));
        return false;
    }
    const QTextTableCell cell = table->cellAt(cursor);
    // After the cell's spans: a row or column added into a merged cell would split it.
    switch (befehl) {
    case TTabellenBefehl::ZeileEinfuegen:
        // A cell in row 1 that spans 2 rows puts the new row at index 3. For the last row the
        // index equals the row count and the row is appended.
        table->insertRows(cell.row() + cell.rowSpan(), 1);
        break;
    case TTabellenBefehl::ZeileLoeschen:
        // Takes the first row of the cursor's cell and one row per call, even if more rows are
        // selected or spanned.
        table->removeRows(cell.row(), 1);
        break;
    case TTabellenBefehl::SpalteEinfuegen:
        table->insertColumns(cell.column() + cell.columnSpan(), 1);
        break;
    case TTabellenBefehl::SpalteLoeschen:
        table->removeColumns(cell.column(), 1);
        break;
    case TTabellenBefehl::ZellenTeilen:
        // Undoes an earlier merge: a cell of 2 rows by 3 columns becomes six single cells.
        table->splitCell(cell.row(), cell.column(), 1, 1);
        break;
    case TTabellenBefehl::ZellenVerbinden:
        // Takes the area from the selected cells, whereas the next two cases grow the cursor's
        // cell by one neighbour and need no selection.
        table->mergeCells(cursor);
        break;
    case TTabellenBefehl::ZellenHorizontal:
        // At the right edge there is no neighbour. In a table of 4 columns, a cell in column 2
        // with span 1 passes (3 < 4) and grows to span 2; the next call finds 4 >= 4 and returns
        // without marking the document modified.
        if (cell.column() + cell.columnSpan() >= table->columns())
            return false;
        table->mergeCells(cell.row(), cell.column(), cell.rowSpan(), cell.columnSpan() + 1);
        break;
    case TTabellenBefehl::ZellenVertikal:
        // The same test downwards: the cell grows by one row until it reaches the last one.
        if (cell.row() + cell.rowSpan() >= table->rows())
            return false;
        table->mergeCells(cell.row(), cell.column(), cell.rowSpan() + 1, cell.columnSpan());
        break;
    }
    editor.setModified(true);
    return true;
}

// Puts rotated text into the table cell at the cursor. An empty text argument means that the user
// is asked for it; True is returned only after the insertion.
bool InsertGedrehterText(QWidget *owner, wp::Editor &editor, const QString &text, int angle)
{
    if (editor.isReadOnly())
        return false;
    QTextCursor cursor = editor.textCursor();
    if (!cursor.currentTable()) {
        ShowMessageDialog(owner, QStringLiteral("Keine Tabelle ausgewählt"),
                          QStringLiteral("Bitte setzen Sie zunächst den Cursor in die Tabellenzelle"), QStringLiteral("I"));
        return false;
    }
    // Checked before the question below, so that nobody types a text that cannot be inserted.
    if (!editor.canEditHere()) {
        ShowPlainMessage(QStringLiteral("An dieser Stelle kann kein Text eingefügt werden."));
        return false;
    }
    QString gedreht = text;
    if (gedreht.isEmpty()) {
        const auto antwort = ZLTextFrage(owner, QStringLiteral("Gedrehten Text eingeben"), QStringLiteral("Text"));
        // A cancelled question and an empty answer end the same way, without a message.
        if (!antwort || antwort->isEmpty())
            return false;
        gedreht = *antwort;
    }
    // The insertion can still refuse; the editor's cursor and modified mark then stay as they
    // were.
    if (!wp::insertRotatedText(cursor, gedreht, angle))
        return false;
    // The insertion worked on a copy of the cursor, so it is handed back to move the visible one.
    editor.setTextCursor(cursor);
    editor.setModified(true);
    return true;
}
