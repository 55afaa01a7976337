/*
 * Fills in the three field palettes and the catalogue of names and symbols they offer. A palette
 * builds a field name or check-box object from its input boxes, then passes it with its editor
 * `aWPT` to one of the three insert functions, and these share one helper that edits the document
 * at the cursor. The window's palette holder closes whatever is open, creates a palette when it
 * has none and sets the editor. It returns the palette hidden, so the caller still has to call
 * zeigen().
 */
#include "reportcards/fWPFeldPaletten.h"

#include "core/ZLDialogParts.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The order in these tables is the order in the name box, and the first entry is the one
// preselected when the source changes. A name may stand in several tables: "Schuljahr" is also in
// kZeugnis, and only the appended source tells Schuljahr@schule from Schuljahr@zeugnis.
const char *const kSchule[] = {"Schuljahr", "Halbjahr", "Schulnummer", "Schulname1", "Schulname2", "Schulname3",
                               "Strasse", "PLZ", "Ort", "Ortsteil", "Telefon", "Fax", "EMail", "Internet",
                               "Schulträger", "Landkreis", "Bundesland", "Postanschrift", "BriefPostanschrift",
                               "BriefTelFaxMail", "DatZeugnisausgabe", "DatZeugniskonferenz", "DatEinschulung"};
const char *const kSchueler[] = {
    "SNR", "Name", "Vorname", "Vorname1", "Geburtsdatum", "Geburtsort", "Geschlecht", "Staat", "Staat_BZ",
    "Religion", "Religion_BZ", "Strasse", "PLZ", "Ort", "Ortsteil", "Telefon", "Fax", "EMail", "Linie", "Haltestelle",
    "Anschrift", "PostanschriftEB", "AnredeEB", "EB", "EB1Anrede", "EB1Name", "EB1Vorname", "EB2Anrede", "EB2Name",
    "EB2Vorname", "Schulbesuchsjahr", "Schulform", "Schulform_BZ", "Schulzweig", "Stufe", "Klasse", "Bildungsgang",
    "Ausbildungsberuf", "Ausbildungsbetrieb", "Schwerpunkt", "Klassenlehrer", "Einschuldatum", "Einschulschule",
    "Zugangdatum", "Zugangschule", "Zugangklasse", "Abgangdatum", "Abgangschule", "Abgangklasse", "Abschluss",
    "Abschluss_BZ", "Schulempfehlung", "Wiederholungen", "Versetzungsvermerk", "RE", "RE_BZ", "MSP", "MSP_BZ", "FS",
    "FS_BZ", "FS1", "FS2", "FS3", "AG", "AG_BZ", "AG1", "AG2", "AG3", "AG4", "WPF", "WPF_BZ", "WPF1", "WPF2", "WPF3",
    "WPF4", "WF", "WF_BZ", "WF1", "WF2", "WF3", "WF4", "FU", "FU_BZ", "FU1", "FU2", "FU3", "FU4", "KursDE", "KursMA",
    "KursFS1", "KursFS2", "KursNW", "Schwerpunkt_BZ", "Profil", "Profil_BZ", "Er/Sie", "Sein/Ihr", "DerDieSchuelerIn"};
const char *const kZeugnis[] = {
    "Schuljahr", "Halbjahr", "Halbjahr12", "#HJ1SJ", "Jahr", "Schulform", "Schulform_BZ", "Schulzweig", "Stufe",
    "Klasse", "KlasseBezeichnung", "Ausstellungsdatum", "Ausstellungsort", "UnterschriftKL", "UnterschriftSL",
    "Konferenzdatum", "Unterrichtsbeginn", "Elternsprechtag", "FTG", "FTGE", "FTGUE", "FST", "FSTE", "FSTUE", "VSP",
    "VSPUE", "TX_FTG", "TX_FTGE", "TX_FTGUE", "TX_FST", "TX_FSTE", "TX_FSTUE", "TX_VSP", "TX_VSPUE",
    "Versetzungsvermerk", "Abschluss", "Notendurchschnitt", "NotendurchschnittW", "NotendurchschnittLF",
    "NotendurchschnittDX1", "NotendurchschnittDX2", "NotendurchschnittDX3", "NotendurchschnittDX1W",
    "NotendurchschnittDX2W", "NotendurchschnittDX3W", "Notenstufen"};

// N is deduced from the array, so a table can grow without a count to maintain. The entries are
// decoded as UTF-8 because some hold umlauts, such as "Schulträger".
template <std::size_t N>
QStringList liste(const char *const (&namen)[N])
{
    QStringList l;
    l.reserve(int(N));
    for (const char *n : namen)
        l << QString::fromUtf8(n);
    return l;
}

QLabel *hinweis(const QString &text, QWidget *parent)
{
    auto *l = ZLTextLabel(text, QString(), parent);
    return l;
}

} // namespace

QStringList DatenfeldQuellen()
{
    return {QStringLiteral("schule"), QStringLiteral("schueler"), QStringLiteral("zeugnis")};
}

QStringList DatenfeldKatalog(const QString &quelle)
{
    // Only the lookup is forgiving: " Schueler " finds the pupil names here, while DatenfeldName()
    // trims the source but keeps its letter case.
    const QString q = quelle.trimmed().toLower();
    if (q == u"schule")
        return liste(kSchule);
    if (q == u"schueler")
        return liste(kSchueler);
    if (q == u"zeugnis")
        return liste(kZeugnis);
    return {};
}

QString DatenfeldName(const QString &name, const QString &quelle)
{
    // Without a name the source is dropped as well, so the result is plain "Feld" and not
    // "Feld@schueler". A given name is used untrimmed: "Klasse" with " zeugnis " becomes
    // "Klasse@zeugnis".
    if (name.isEmpty())
        return QStringLiteral("Feld");
    return name + QLatin1Char('@') + quelle.trimmed();
}

bool FeldnameZeichenErlaubt(QChar c)
{
    const char16_t u = c.unicode();
    if (u == 8)
        return true;
    // Compared with plain ASCII ranges because QChar::isLetter() would also accept umlauts, which
    // field names typed here must not contain.
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'))
        return true;
    return QStringView(u"_-./<>@").contains(c);
}

QString FormularfeldMuster(QChar knopf)
{
    // Only these four capitals have a pattern; any other character, a small "n" included, gives a
    // null string. XX stands for the subject's abbreviation, which the user puts in.
    switch (knopf.unicode()) {
    case 'N': return QStringLiteral("Note_XX@zeugnis");
    case 'T': return QStringLiteral("Text_XX@zeugnis");
    case 'F': return QStringLiteral("Fach_XX@zeugnis");
    case 'K': return QStringLiteral("Kurs_XX@zeugnis");
    default: return QString();
    }
}

// The position in this list is the symbol's number: the palette fills its box in this order and
// hands the box's index to AnkreuzfeldObjekt(). A new entry placed before the square box would
// also shift the palette's preselection, which is index 1. The list is built on the first call and
// lives until the program ends, so the reference stays valid.
const QList<TAnkreuzSymbol> &AnkreuzfeldSymbole()
{
    static const QList<TAnkreuzSymbol> symbole = {
        {"Check-Box", "FORMCHECKBOX", "_Check#"},
        {"Ankreuzfeld (Quadrat)", "ANKREUZFELD", "_ZLSAKF"},
        {"Ankreuzfeld (Kreis)", "ANKREUZFELD", "_ZLSAKFR"},
        {"X oder Leer", "ANKREUZFELD", "X# "},
        {"1 oder 0", "ANKREUZFELD", "1#0"},
        {"[X] oder  [ ]", "ANKREUZFELD", "[X]#[ ]"},
        {"[X] oder  [-]", "ANKREUZFELD", "[X]#[-]"},
        {"[OK] oder [  ]", "ANKREUZFELD", "[OK]#[  ]"},
        {"[1] oder  [0]", "ANKREUZFELD", "[1]#[0]"},
        {"Richtig oder Falsch", "ANKREUZFELD", "Richtig#Falsch"},
        {"Erfüllt oder Nicht erfüllt", "ANKREUZFELD", "Erfüllt#Nicht erfüllt"},
        {"+ oder -", "ANKREUZFELD", "+#-"},
        {"Plus oder Minus", "ANKREUZFELD", "Plus#Minus"},
        {"Gut oder Schlecht", "ANKREUZFELD", "Gut#Schlecht"},
        {"AN oder AUS", "ANKREUZFELD", "AN#AUS"},
    };
    return symbole;
}

wp::TextObject AnkreuzfeldObjekt(int symbol, const QString &feldname)
{
    // The index is clamped to the list, so -1 from a box without a selection gives entry 0 and
    // anything above 14 gives the last entry.
    const TAnkreuzSymbol &s = AnkreuzfeldSymbole().at(qBound(0, symbol, int(AnkreuzfeldSymbole().size()) - 1));
    wp::TextObject o;
    o.name = QString::fromUtf8(s.Objekt);
    o.source = QString::fromUtf8(s.Quelle);
    const QString name = feldname.trimmed();
    // The field name is appended to the source after another "#": symbol 4 with the name " Test "
    // gives "1#0#Test". A blank name leaves the source as listed, "1#0".
    if (!name.isEmpty())
        o.source += QLatin1Char('#') + name;
    o.parameter = QStringLiteral("false");
    return o;
}

namespace {

// Runs one insertion step on the editor and replaces any selected text. The step receives a cursor
// inside an open edit block, so it should only insert and leave focus, protection and the modified
// mark to this function.
bool einfuegen(wp::Editor &editor, const std::function<void(QTextCursor &)> &schritt)
{
    if (editor.isReadOnly())
        return false;
    editor.setFocus();
    // Form protection is lifted only for the insertion; the former state is remembered and put
    // back below, so an editor that was unprotected stays so.
    const bool schutz = editor.formProtection();
    editor.setFormProtection(false);
    QTextCursor c = editor.textCursor();
    // The edit block joins removing the selection and inserting the field into one undo step.
    c.beginEditBlock();
    if (c.hasSelection())
        c.removeSelectedText();
    schritt(c);
    c.endEditBlock();
    // textCursor() returned a copy, so the editor's own cursor has to be set to it; otherwise the
    // caret would not follow the copy's final position.
    editor.setTextCursor(c);
    editor.setFormProtection(schutz);
    editor.setModified(true);
    editor.viewport()->update();
    return true;
}

} // namespace

bool DatenfeldEinfuegen(wp::Editor &editor, const QString &name)
{
    // Data fields and form fields differ only in the kind passed here: Merged for those the
    // program fills, Edit for those filled on screen. Both start with empty content.
    return einfuegen(editor, [&](QTextCursor &c) { wp::insertField(c, name, QString(), wp::FieldKind::Merged); });
}

bool FormularfeldEinfuegen(wp::Editor &editor, const QString &name)
{
    return einfuegen(editor, [&](QTextCursor &c) { wp::insertField(c, name, QString(), wp::FieldKind::Edit); });
}

bool AnkreuzfeldEinfuegen(wp::Editor &editor, const wp::TextObject &object)
{
    return einfuegen(editor, [&](QTextCursor &c) { wp::insertTextObject(c, object); });
}

// --- the common frame

TfrmWPFeldPalette::TfrmWPFeldPalette(QWidget *owner) : QDialog(owner, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setModal(false);
    btEinfuegen = ZLButton(QStringLiteral("Einf\u00FCgen"), QStringLiteral("btEinfuegen"), this);
    btEinfuegen->setDefault(true);
    btSchliessen = ZLButton(QStringLiteral("Schlie\u00DFen"), QStringLiteral("btSchliessen"), this);
    // The lambda calls the virtual Einfuegen() at click time, when the derived palette is
    // complete. Its result is dropped, so a refused insertion gives no message and the palette
    // stays open.
    connect(btEinfuegen, &QPushButton::clicked, this, [this] { Einfuegen(); });
    connect(btSchliessen, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmWPFeldPalette::zeigen()
{
    show();
    raise();
    activateWindow();
}

// The filter has to sit on the line edit inside an editable combo box, since that is the widget
// receiving the key presses.
void TfrmWPFeldPalette::filterNamen(QWidget *box)
{
    box->installEventFilter(this);
}

bool TfrmWPFeldPalette::eventFilter(QObject *watched, QEvent *event)
{
    // Only typing is checked, so catalogue names with other characters, such as "#HJ1SJ", can
    // still be picked from the list. Returning true swallows the key: "ä" never reaches the box,
    // while Backspace or an arrow key carries no printable text and passes.
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const QString t = k->text();
        // Keys that type a character pass only with an allowed one; editing keys pass.
        if (t.size() == 1 && t.at(0).isPrint() && !FeldnameZeichenErlaubt(t.at(0)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// --- data fields

TfrmWPDatenfeld::TfrmWPDatenfeld(QWidget *owner) : TfrmWPFeldPalette(owner)
{
    setObjectName(QStringLiteral("frmWPDatenfeld"));
    setWindowTitle(QStringLiteral(" Datenfeld einf\u00FCgen"));
    cbDatenquelle = new QComboBox(this);
    cbDatenquelle->setObjectName(QStringLiteral("cbDatenquelle"));
    cbDatenquelle->setEditable(true);
    cbDatenquelle->addItems(DatenfeldQuellen());
    // Set before the signals are connected, so the names are not filled yet; the call at the end
    // of the constructor does that.
    cbDatenquelle->setCurrentText(QStringLiteral("schueler"));
    cbFeldname = new QComboBox(this);
    cbFeldname->setObjectName(QStringLiteral("cbFeldname"));
    cbFeldname->setEditable(true);
    cbFeldname->setMaxVisibleItems(20);
    // Without NoInsert, pressing Enter would add the typed name to the list of catalogue names.
    cbFeldname->setInsertPolicy(QComboBox::NoInsert);
    lbFeldname = new QLabel(this);
    lbFeldname->setObjectName(QStringLiteral("lbFeldname"));
    filterNamen(cbDatenquelle->lineEdit());
    filterNamen(cbFeldname->lineEdit());

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Datenquelle"), cbDatenquelle);
    form->addRow(QStringLiteral("Feldname"), cbFeldname);
    form->addRow(QString(), lbFeldname);
    auto *knoepfe = new QHBoxLayout;
    knoepfe->addStretch();
    knoepfe->addWidget(btEinfuegen);
    knoepfe->addWidget(btSchliessen);
    auto *l = new QVBoxLayout(this);
    l->addWidget(hinweis(QStringLiteral("Datenfelder werden automatisch mit Daten vom Programm ausgef\u00FCllt."), this));
    l->addLayout(form);
    l->addWidget(hinweis(QStringLiteral("Feldnamen d\u00FCrfen keine Umlaute und Leerzeichen enthalten."), this));
    l->addLayout(knoepfe);

    // Fires for typing as well as choosing, so the name list is rebuilt with each change of the
    // source text, and a name chosen before is lost.
    connect(cbDatenquelle, &QComboBox::currentTextChanged, this, [this] { FillFeldnamen(); });
    connect(cbFeldname, &QComboBox::currentTextChanged, this,
            [this] { lbFeldname->setText(cbFeldname->currentText() + QLatin1Char('@') + cbDatenquelle->currentText().trimmed()); });
    FillFeldnamen();
}

void TfrmWPDatenfeld::FillFeldnamen()
{
    // Clearing and refilling would otherwise fire currentTextChanged with intermediate texts. As
    // the label hangs on that signal, it is set by hand at the end.
    const QSignalBlocker block(cbFeldname);
    cbFeldname->clear();
    cbFeldname->addItems(DatenfeldKatalog(cbDatenquelle->currentText()));
    // For a known source the first name is selected, so "schueler" shows "SNR@schueler". For an
    // unknown one, such as a half-typed "schue", the box is emptied and the label reads "@schue",
    // though Feldname() then yields "Feld".
    cbFeldname->setCurrentIndex(cbFeldname->count() > 0 ? 0 : -1);
    if (cbFeldname->count() == 0)
        cbFeldname->setEditText(QString());
    lbFeldname->setText(cbFeldname->currentText() + QLatin1Char('@') + cbDatenquelle->currentText().trimmed());
}

QString TfrmWPDatenfeld::Feldname() const
{
    return DatenfeldName(cbFeldname->currentText(), cbDatenquelle->currentText());
}

bool TfrmWPDatenfeld::Einfuegen()
{
    // `aWPT` is a QPointer and turns null when the editor is destroyed, so a palette that outlives
    // its editor returns false here.
    return aWPT && DatenfeldEinfuegen(*aWPT, Feldname());
}

// --- form fields

TfrmWPFormularfeld::TfrmWPFormularfeld(QWidget *owner) : TfrmWPFeldPalette(owner)
{
    setObjectName(QStringLiteral("frmWPFormularfeld"));
    setWindowTitle(QStringLiteral(" Formularfeld einf\u00FCgen"));
    cbFeldname = new QComboBox(this);
    cbFeldname->setObjectName(QStringLiteral("cbFeldname"));
    cbFeldname->setEditable(true);
    cbFeldname->setInsertPolicy(QComboBox::NoInsert);
    filterNamen(cbFeldname->lineEdit());
    auto *muster = new QHBoxLayout;
    const QString tipp = QStringLiteral(
        "Feldarten:\r\n\r\nBitte verwenden f\u00FCr die Feldnamen folgende Muster:\r\n\r\nText_XX@zeugnis        "
        "(Textfeld in Zeugnisformular)\r\nNote_XX@zeugnis        (Notenfeld in Zeugnisformular)\r\nFach_XX@zeugnis "
        "       (Fachname in Zeugnisformular)\r\nKurs_XX@zeugnis        (Kursbezeichnung in Zeugnisformular)\r\n\r\n(XX "
        "= durch F\u00E4cherk\u00FCrzel ersetzen)");
    for (const QChar k : {QChar(u'N'), QChar(u'T'), QChar(u'F'), QChar(u'K')}) {
        QPushButton *b = ZLButton(QString(k), QStringLiteral("bt") + k, this, tipp);
        // Replaces the whole text of the box, so anything typed before is lost.
        connect(b, &QPushButton::clicked, this, [this, k] { cbFeldname->setEditText(FormularfeldMuster(k)); });
        muster->addWidget(b);
    }
    auto *knoepfe = new QHBoxLayout;
    knoepfe->addStretch();
    knoepfe->addWidget(btEinfuegen);
    knoepfe->addWidget(btSchliessen);
    auto *l = new QVBoxLayout(this);
    l->addWidget(hinweis(QStringLiteral("Formularfelder lassen sich im Formular-Modus direkt am Bildschirm ausf\u00FCllen, "
                                        "falls diese M\u00F6glichkeit im jeweiligen Programm vorgesehen ist."),
                         this));
    l->addWidget(new QLabel(QStringLiteral("Feldname"), this));
    l->addWidget(cbFeldname);
    l->addLayout(muster);
    l->addWidget(hinweis(QStringLiteral("Feldnamen d\u00FCrfen keine Umlaute oder Leerzeichen enthalten"), this));
    l->addLayout(knoepfe);
    cbFeldname->setFocus();
}

void TfrmWPFormularfeld::SetNamen(const QStringList &names)
{
    cbFeldname->clear();
    cbFeldname->addItems(names);
    // Adding items to an empty combo box selects the first one; the selection and text are reset
    // so that no name is inserted by accident.
    cbFeldname->setCurrentIndex(-1);
    cbFeldname->setEditText(QString());
}

bool TfrmWPFormularfeld::Einfuegen()
{
    const QString name = cbFeldname->currentText();
    // The name goes in as typed, with no source added: the "@zeugnis" part must come from the
    // pattern or the user.
    return aWPT && FormularfeldEinfuegen(*aWPT, name.isEmpty() ? QStringLiteral("Feld") : name);
}

// --- check boxes

TfrmWPAnkreuzfeld::TfrmWPAnkreuzfeld(QWidget *owner) : TfrmWPFeldPalette(owner)
{
    setObjectName(QStringLiteral("frmWPAnkreuzfeld"));
    setWindowTitle(QStringLiteral(" Ankreuzfeld einf\u00FCgen"));
    // Unlike the other two, this palette does not keep its input. Whoever stores it needs a
    // QPointer, which becomes null once the dialog is gone, so that the next request builds a new
    // one.
    setAttribute(Qt::WA_DeleteOnClose);
    cbFormatAKF = new QComboBox(this);
    cbFormatAKF->setObjectName(QStringLiteral("cbFormatAKF"));
    cbFormatAKF->setMaxVisibleItems(16);
    for (const TAnkreuzSymbol &s : AnkreuzfeldSymbole())
        cbFormatAKF->addItem(QString::fromUtf8(s.Eintrag));
    cbFormatAKF->setCurrentIndex(1);
    eFeldName = new QLineEdit(this);
    eFeldName->setObjectName(QStringLiteral("eFeldName"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Symbol"), cbFormatAKF);
    form->addRow(QStringLiteral("Feldname *"), eFeldName);
    auto *knoepfe = new QHBoxLayout;
    knoepfe->addStretch();
    knoepfe->addWidget(btEinfuegen);
    knoepfe->addWidget(btSchliessen);
    auto *l = new QVBoxLayout(this);
    l->addWidget(hinweis(QStringLiteral("Ankreuzfelder k\u00F6nnen im Text durch Anklicken mit der Maus umgeschaltet werden."), this));
    l->addLayout(form);
    l->addWidget(hinweis(QStringLiteral("Ein Feldname ist nur erforderlich, falls das Feld f\u00FCr Auswertungen verwendet "
                                        "wird. Die Gr\u00F6\u00DFe des Feldes wird durch die gew\u00E4hlte "
                                        "Schriftgr\u00F6\u00DFe festgelegt."),
                         this));
    l->addLayout(knoepfe);
}

bool TfrmWPAnkreuzfeld::Einfuegen()
{
    return aWPT && AnkreuzfeldEinfuegen(*aWPT, AnkreuzfeldObjekt(cbFormatAKF->currentIndex(), eFeldName->text()));
}

void PalettenSchliessen(std::initializer_list<QDialog *> paletten)
{
    // Null entries are palettes not created yet or already deleted; hidden ones are left as they
    // are.
    for (QDialog *p : paletten)
        if (p && p->isVisible())
            p->close();
}

void TWPFeldPaletten::schliessen()
{
    PalettenSchliessen({FDatenfeld, FFormularfeld, FAnkreuzfeld});
}

// The requested palette is itself in the closing list, so it comes back hidden even if it was
// open. The owner counts only on creation, whereas the editor is set on each call. A reused
// palette still shows its last source and name.
TfrmWPDatenfeld *TWPFeldPaletten::datenfeld(QWidget *owner, wp::Editor *editor)
{
    return PaletteZeigen(FDatenfeld, owner, editor, {FDatenfeld, FFormularfeld, FAnkreuzfeld});
}

TfrmWPFormularfeld *TWPFeldPaletten::formularfeld(QWidget *owner, wp::Editor *editor)
{
    return PaletteZeigen(FFormularfeld, owner, editor, {FDatenfeld, FFormularfeld, FAnkreuzfeld});
}

TfrmWPAnkreuzfeld *TWPFeldPaletten::ankreuzfeld(QWidget *owner, wp::Editor *editor)
{
    return PaletteZeigen(FAnkreuzfeld, owner, editor, {FDatenfeld, FFormularfeld, FAnkreuzfeld});
}

// Each QPointer becomes null with its palette, and deleting null does nothing, so palettes that
// are already gone or a second call do no harm. A later request creates them anew.
void TWPFeldPaletten::loeschen()
{
    delete FDatenfeld;
    delete FFormularfeld;
    delete FAnkreuzfeld;
}
