/*
 * Shows the printable lists and forms as a tree of categories and starts the one chosen. Fixed
 * entries come from a table, the others from template files that FormulareEinlesen finds on disk.
 * Each item carries a picture number that also tells its kind. Auswaehlen turns the current item
 * into FFormular, the name with its extension, and sets the print button to match; Drucken then
 * passes that name on, or goes to Download for a placeholder. Vorbereiten must run before the
 * window is shown, since the constructor adds just the fixed part.
 */
#include "lists/fPrint.h"

#include "core/Data.h"
#include "core/PrintSelection.h"
#include "core/Progini.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "lists/FormularPrint.h"
#include "platform/ui/Presenter.h"
#include "records/ZLSchule.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// Item data under this role holds the picture number. Later code reads it to tell lists, templates
// and placeholders apart, so it is more than a matter of looks.
constexpr int kBildRole = Qt::UserRole + 1;

struct Eintrag {
    const char *text;
    int bild;
};
// The initializer_list does not own its entries; they live as long as the table below in which
// they are written.
struct Kategorie {
    const char *name;
    std::initializer_list<Eintrag> eintraege;
};

// The texts are more than labels: FormulareEinlesen looks categories up by name, and the entry
// text is what ListAvailable and PrintListByTitle receive. A renamed text must be changed there
// too. The two empty categories are filled from template folders. The strings are decoded as
// UTF-8, so the source must be stored that way.
const Kategorie kKategorien[] = {
    {"Zeugnisse",
     {{"Zeugnis", 1}, {"Zeugnis (Entwurf)", 1}, {"Zeugnis (Zeugniskopie)", 1}, {"Zeugnis (Zwischenzeugnis)", 1},
      {"Zeugnis (Zweitausfertigung)", 1}, {"Zeugnis (Leerformular)", 1}}},
    {"Zensurenlisten", {}},
    {"Klassenlisten und Schülerformulare", {}},
    {"Fehlzeiten",
     {{"Zeugniseinträge Fehlzeiten", 1}, {"Übersicht Schulversäumnisse Schule", 1},
      {"Übersicht Schulversäumnisse Klassen", 1}, {"Liste Schulversäumnisse nach Schülern", 1},
      {"Liste Schulversäumnisse nach Datum", 1}, {"Erfassungsbogen Fehlzeiten Monat (Vordruck)", 8},
      {"Erfassungsbogen Fehlzeiten Schuljahr (Vordruck)", 8}}},
    {"Schullaufbahnempfehlung",
     {{"Schülerbogen für Gutachtenkonferenz", 1}, {"Schülerbogen zur Schullaufbahnempfehlung", 1},
      {"Liste Schulempfehlungen GS", 1}, {"Liste Schulempfehlungen GS mit Begründungen", 1},
      {"Liste Schulempfehlungen nach Klassen", 1}, {"Liste Schulempfehlungen nach Schulformen", 1},
      {"Erhebungsbogen nach Anlage 5", 1}, {"Liste Elternwunsch nach Schulen", 1}, {"Liste Übergang nach Schulen", 1},
      {"Terminplan Elterngespräche zur Schulempfehlung", 1}}},
    {"Schule",
     {{"Gesamtliste - Zeugnisse", 1}, {"Gesamtliste - Schüler", 1}, {"Gesamtliste - Schülergruppen", 1},
      {"Gesamtliste - Schüler-Zeugnisse", 1}, {"Gesamtliste - Dokumentensammlung", 1}, {"Schüler - Nicht versetzt", 1},
      {"Textbausteinliste", 1}, {"Teilnehmerliste AG/Gruppen/Projekte", 1}, {"Teilnehmerliste Förderunterricht", 1},
      {"Teilnehmerliste Ganztagsangebote", 1}, {"Teilnahme Wahlfächer (WPF, WF, AG)", 1},
      {"Teilnahme Religionsunterricht (RE) und Sprachen (HS, FS)", 1}, {"Geburtstagskalender", 1}}},
};

// A number without a case of its own gets the printer icon.
QIcon bildIcon(int bild)
{
    switch (bild) {
    case TfrmPrint::BildKategorie: return QIcon::fromTheme(QStringLiteral("folder"));
    case TfrmPrint::BildFR3: return QIcon::fromTheme(QStringLiteral("x-office-spreadsheet"));
    case TfrmPrint::BildWDV: return QIcon::fromTheme(QStringLiteral("x-office-document"));
    case TfrmPrint::BildPlatzhalter: return QIcon::fromTheme(QStringLiteral("download"));
    case TfrmPrint::BildVordruck: return QIcon::fromTheme(QStringLiteral("document-edit"));
    default: return QIcon::fromTheme(QStringLiteral("document-print"));
    }
}

QTreeWidgetItem *eintrag(QTreeWidgetItem *parent, const QString &text, int bild)
{
    auto *item = new QTreeWidgetItem(parent, {text});
    item->setData(0, kBildRole, bild);
    item->setIcon(0, bildIcon(bild));
    return item;
}

// Guards the call in Download: a true result means that both dmData and its download function are
// set.
bool downloadDa()
{
    return dmData && dmData->TemplateDownload;
}

QString templateFolder(const QString &sub)
{
    return QDir(gProg ? gProg->TemplateDir() : QString()).filePath(sub);
}

} // namespace

// Also used as a marker: FormulareEinlesen compares item texts with it to see whether a
// placeholder was added.
QString TfrmPrint::Platzhalter()
{
    return QStringLiteral("Keine Formulare installiert  (Klicken Sie auf \"Formulare herunterladen\")");
}

TfrmPrint::TfrmPrint(QWidget *parent) : QDialog(parent)
{
    // Execute takes the wait cursor back just before it shows the window, so it covers both the
    // building of the tree and the reading of the folders.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    setObjectName(QStringLiteral("frmPrint"));
    setWindowTitle(QStringLiteral(" Drucken"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(560, 640);
    auto *v = new QVBoxLayout(this);
    v->addWidget(ZLTitleLabel(QStringLiteral("Drucken"), QStringLiteral("lbTitel"), 1.4, this));
    tvFormu = new QTreeWidget(this);
    tvFormu->setObjectName(QStringLiteral("tvFormu"));
    tvFormu->setHeaderHidden(true);
    tvFormu->setRootIsDecorated(false);
    tvFormu->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvFormu->setMouseTracking(true);
    tvFormu->setExpandsOnDoubleClick(true);
    tvFormu->setIconSize(QSize(20, 20));
    v->addWidget(tvFormu, 1);
    auto *buttons = new QHBoxLayout;
    btDownload = ZLButton(QStringLiteral("Neue Formulare\r\nherunterladen"), QStringLiteral("btDownload"), this,
                          QStringLiteral("Neue Musterformulare werden von der Internetseite des Herstellers (") +
                              QString::fromLatin1(kvversion::MakerWebAddress) +
                              QStringLiteral(") heruntergeladen und in die Formularsammlung eingefügt."));
    btDownload->setIcon(QIcon::fromTheme(QStringLiteral("download")));
    btPrint = ZLButton(QStringLiteral("&Drucken"), QStringLiteral("btPrint"), this, QStringLiteral("Ausdruck starten"));
    btPrint->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));
    btPrint->setEnabled(false);
    btnClose = ZLButton(QStringLiteral("&Schließen"), QStringLiteral("btnClose"), this);
    btnClose->setDefault(true);
    buttons->addWidget(btDownload);
    buttons->addStretch();
    buttons->addWidget(btPrint);
    buttons->addWidget(btnClose);
    v->addLayout(buttons);

    for (const Kategorie &k : kKategorien) {
        auto *node = new QTreeWidgetItem(tvFormu, {QString::fromUtf8(k.name)});
        node->setData(0, kBildRole, int(BildKategorie));
        node->setIcon(0, bildIcon(BildKategorie));
        for (const Eintrag &e : k.eintraege) {
            QTreeWidgetItem *item = eintrag(node, QString::fromUtf8(e.text), e.bild);
            // A list whose window is not part of the program yet cannot be chosen.
            if (!ListAvailable(item->text(0)))
                item->setDisabled(true);
        }
    }
    connect(tvFormu, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) { Auswaehlen(current); });
    // Only items without children start a print, since a double click on a category expands it. An
    // empty category gets through to Drucken but stops there, because its FFormular is empty.
    connect(tvFormu, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item && item->childCount() == 0)
            Drucken();
    });
    connect(btPrint, &QPushButton::clicked, this, &TfrmPrint::Drucken);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btDownload, &QPushButton::clicked, this, &TfrmPrint::Download);
    btDownload->setEnabled(downloadDa());
}

// Searches the top level only. The result is null for a category that FormulareEinlesen has
// removed, so callers have to test it.
QTreeWidgetItem *TfrmPrint::kategorie(const QString &name) const
{
    for (int i = 0; i < tvFormu->topLevelItemCount(); ++i)
        if (tvFormu->topLevelItem(i)->text(0) == name)
            return tvFormu->topLevelItem(i);
    return nullptr;
}

// Keeps the print button in step with the name: it is enabled exactly when there is something to
// print. Auswaehlen overrides this afterwards for placeholders.
void TfrmPrint::SetFormular(const QString &Value)
{
    FFormular = Value;
    btPrint->setEnabled(!Value.isEmpty());
}

// Adds one entry per matching file, sorted without regard to case, and a placeholder if there are
// fewer than mindestens. A missing folder counts as empty. Only the last extension is dropped from
// the shown name, and Auswaehlen puts it back.
void TfrmPrint::dateienEintragen(QTreeWidgetItem *parent, const QString &folder, const QString &pattern, int bild,
                                 int mindestens)
{
    const QStringList files = QDir(folder).entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &file : files)
        eintrag(parent, QFileInfo(file).completeBaseName(), bild);
    if (files.size() < mindestens)
        eintrag(parent, Platzhalter(), BildPlatzhalter);
}

// Can run repeatedly, as it does after a download. Each category first loses the entries of the
// previous reading, otherwise they would appear twice.
void TfrmPrint::FormulareEinlesen()
{
    if (QTreeWidgetItem *k = kategorie(QStringLiteral("Klassenlisten und Schülerformulare"))) {
        qDeleteAll(k->takeChildren());
        dateienEintragen(k, templateFolder(QStringLiteral("Klassenlisten")), QStringLiteral("*.fr3"), BildFR3, 1);
    }
    if (QTreeWidgetItem *k = kategorie(QStringLiteral("Zensurenlisten"))) {
        qDeleteAll(k->takeChildren());
        const QString land = gSchule ? gSchule->bundesland : QString();
        const int vorher = k->childCount();
        dateienEintragen(k, templateFolder(QStringLiteral("Zeugnis ") + land), QStringLiteral("*.fr3"), BildFR3, 2);
        // Red is meant for fewer than two templates. No file gives just the placeholder, a count
        // of 1. One file gives two children, so the count alone would not show it, but the last
        // one is the placeholder. Two files give two children and no placeholder, and the text
        // stays black.
        const bool wenige = k->childCount() - vorher < 2 || k->child(k->childCount() - 1)->text(0) == Platzhalter();
        QPalette pal = btDownload->palette();
        pal.setColor(QPalette::ButtonText, wenige ? QColor(Qt::red) : QColor(Qt::black));
        btDownload->setPalette(pal);
    }
    if (QTreeWidgetItem *k = kategorie(QStringLiteral("Schullaufbahnempfehlung"))) {
        if (DatabaseSettings.SchulempfehlungAUS) {
            // Deleting the item also takes it out of the tree. On the next reading kategorie
            // returns null and this block is skipped.
            delete k;
        } else {
            // The fixed entries of the table stay, and only those read from disk go. The loop runs
            // backwards because takeChild moves the following children up by one.
            for (int i = k->childCount() - 1; i >= 0; --i)
                if (k->child(i)->data(0, kBildRole).toInt() != BildListe)
                    delete k->takeChild(i);
            dateienEintragen(k, templateFolder(QStringLiteral("Schullaufbahnempfehlung")), QStringLiteral("*.wdv"),
                             BildWDV, 1);
            // Document templates need the serial-document window.
            for (int i = 0; i < k->childCount(); ++i)
                if (k->child(i)->data(0, kBildRole).toInt() == BildWDV)
                    k->child(i)->setDisabled(!ListAvailable(k->child(i)->text(0) + QStringLiteral(".wdv")));
        }
    }
}

// Derives name, category and button state from an item. The order matters: the bare name is set
// first and copied to PrintSelection, then the extension is added, and a disabled item clears the
// name last.
void TfrmPrint::Auswaehlen(QTreeWidgetItem *node)
{
    if (!node) {
        SetFormular(QString());
        return;
    }
    // An empty category has no children either, so the missing parent is what identifies it.
    const bool istKategorie = node == tvFormu->topLevelItem(0) || node->childCount() > 0 || !node->parent();
    SetFormular(istKategorie ? QString() : node->text(0));
    FKategorie = node->parent() ? node->parent()->text(0) : node->text(0);
    // Receives the name without extension, because the suffix is added to FFormular further down.
    // For a category it becomes empty.
    PrintSelection.Formular = FFormular;
    const int bild = node->data(0, kBildRole).toInt();
    // The whole base name of the file: "Klassenliste.neu" stays "Klassenliste.neu.fr3".
    if (!FFormular.isEmpty() && bild == BildFR3)
        SetFormular(FFormular + QStringLiteral(".fr3"));
    else if (!FFormular.isEmpty() && bild == BildWDV)
        SetFormular(FFormular + QStringLiteral(".wdv"));
    if (node->isDisabled())
        SetFormular(QString());
    // A placeholder turns the print button into a download button, enabled only if a download is
    // possible. The other branch restores the text but not the enabled state, which SetFormular
    // has already set.
    if (bild == BildPlatzhalter) {
        btPrint->setText(QStringLiteral("Download"));
        btPrint->setToolTip(QStringLiteral("Weiter zum Formulardownload"));
        btPrint->setEnabled(downloadDa());
    } else {
        btPrint->setText(QStringLiteral("&Drucken"));
        btPrint->setToolTip(QStringLiteral("Weiter zur Druckvorschau"));
    }
}

void TfrmPrint::Drucken()
{
    QTreeWidgetItem *node = tvFormu->currentItem();
    // Checked before FFormular, because a placeholder's text is stored there like a name and would
    // otherwise be printed as a list.
    if (node && node->data(0, kBildRole).toInt() == BildPlatzhalter) {
        Download();
        return;
    }
    if (FFormular.isEmpty())
        return;
    FPreview = false;
    PrintListByTitle(FFormular, true);
}

void TfrmPrint::Download()
{
    // The order of the tests means the password check is reached only when there is something to
    // download.
    if (!downloadDa() || (gProg && !gProg->CheckPWAdmin()))
        return;
    dmData->TemplateDownload();
    FormulareEinlesen();
}

// Reads the templates and selects the starting item: the entry Aformular if it is found, otherwise
// the category. Aformular is compared with the text in the tree, so a template is found by its
// name without extension. If neither exists, the name is cleared and printing is disabled.
void TfrmPrint::Vorbereiten(const QString &Aformular, const QString &ABereich)
{
    const QString bereich = ABereich.isEmpty() ? QStringLiteral("Zeugnisse") : ABereich;
    SetFormular(Aformular);
    FKategorie = bereich;
    FPreview = false;
    FormulareEinlesen();
    // Keeps setCurrentItem from calling Auswaehlen through the signal. It is called directly
    // instead, which also works when the chosen item was current already and no signal would come.
    const QSignalBlocker block(tvFormu);
    QTreeWidgetItem *chosen = nullptr;
    for (QTreeWidgetItemIterator it(tvFormu); *it; ++it)
        if ((*it)->text(0) == bereich) {
            (*it)->setExpanded(true);
            chosen = *it;
        }
    if (!Aformular.isEmpty()) {
        // Only an entry, never a category of the same name.
        for (QTreeWidgetItemIterator it(tvFormu); *it; ++it)
            if ((*it)->text(0) == Aformular && (*it)->parent()) {
                (*it)->parent()->setExpanded(true);
                chosen = *it;
            }
    }
    if (chosen) {
        tvFormu->setCurrentItem(chosen);
        Auswaehlen(chosen);
    } else {
        SetFormular(QString());
    }
}

bool TfrmPrint::Execute(const QString &Aformular, const QString &ABereich)
{
    Vorbereiten(Aformular, ABereich);
    // Override cursors form a stack, so the loop removes all of them, including the one set in the
    // constructor. Otherwise the window would open under a wait cursor.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    ui::Presenter::instance().execDialog(this);
    // The result is the same however the window was closed, because printing is started from
    // inside it by Drucken.
    return false;
}
