/*
 * Lets the user choose the school database to open, and asks for the name and Land of a new one.
 * The chooser's result is not returned but left in the shared DBConnection: picking a local school
 * writes kind and name there, confirming the network page sets the kind, and cancelling empties
 * the name. Local schools are the subfolders of FDBDirLokal, less those the program keeps for
 * itself. The dialog for a new school applies the same folder rule, so it accepts no name that the
 * chooser would then hide.
 */
#include "app/fDBSelect.h"

#include "core/Data.h"
#include "core/Progini.h"
#include "core/ZLDialogParts.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Presenter.h"
#include "records/ZLSchuleHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The network page is offered according to a user setting, not a member of the dialog, so a choice
// made in the context menu also applies to the next chooser.
bool serverOffered()
{
    return UserSettings.ZLSDBSVR;
}

void setServerOffered(bool on)
{
    UserSettings.ZLSDBSVR = on;
}

// The object name is more than a label: execute finds btLokal again by it. An empty hint leaves
// the button without a tooltip.
QPushButton *button(QWidget *parent, const QString &name, const QString &text,
                    const QString &hint = QString())
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

} // namespace

// ------------------------------------------------------------------ chooser

TfrmDBSelect::TfrmDBSelect(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDBSelect"));
    setWindowTitle(QStringLiteral("Datenbank auswählen"));
    auto *row = new QHBoxLayout(this);

    FLeft = new QWidget(this);
    FLeft->setObjectName(QStringLiteral("pnLeft"));
    auto *left = new QVBoxLayout(FLeft);
    left->setContentsMargins(0, 0, 0, 0);
    auto *lokal = button(FLeft, QStringLiteral("btLokal"), QStringLiteral("Lokal"));
    auto *netz = button(FLeft, QStringLiteral("btNetzwerk"), QStringLiteral(" Netzwerk"),
                        QStringLiteral("Netzwerkdatenbanken"));
    lokal->setIcon(ui::themeIcon(QStringLiteral("drive-harddisk")));
    netz->setIcon(ui::themeIcon(QStringLiteral("network-server")));
    left->addWidget(lokal);
    left->addWidget(netz);
    left->addStretch(1);
    row->addWidget(FLeft);
    connect(lokal, &QPushButton::clicked, this, [this] { ShowPage(false); });
    connect(netz, &QPushButton::clicked, this, [this] { ShowPage(true); });

    FPages = new QStackedWidget(this);
    row->addWidget(FPages, 1);

    auto *pageLokal = new QWidget(FPages);
    pageLokal->setObjectName(QStringLiteral("tbsLokal"));
    auto *colL = new QVBoxLayout(pageLokal);
    colL->setContentsMargins(0, 0, 0, 0);
    FLokal = new QListWidget(pageLokal);
    FLokal->setObjectName(QStringLiteral("lvDBLokal"));
    FLokal->setIconSize(QSize(24, 24));
    FLokal->setContextMenuPolicy(Qt::CustomContextMenu);
    colL->addWidget(FLokal, 1);
    auto *buttonsL = new QHBoxLayout;
    auto *neu = button(pageLokal, QStringLiteral("btNeu"), QStringLiteral("&Neu"),
                       QStringLiteral("Neue Schule anlegen"));
    auto *daten = button(pageLokal, QStringLiteral("btDatenordner"), QStringLiteral("Datenordner"),
                         QStringLiteral("Datenordner anzeigen"));
    daten->hide();
    FOK = button(pageLokal, QStringLiteral("btOK"), QStringLiteral("OK"), QStringLiteral("Datenbank öffnen"));
    FOK->setDefault(true);
    auto *cancel = button(pageLokal, QStringLiteral("btAbbrechen"), QStringLiteral("Abbrechen"));
    buttonsL->addWidget(neu);
    buttonsL->addWidget(daten);
    buttonsL->addStretch(1);
    buttonsL->addWidget(FOK);
    buttonsL->addWidget(cancel);
    colL->addLayout(buttonsL);
    FPages->addWidget(pageLokal);

    auto *pageNetz = new QWidget(FPages);
    pageNetz->setObjectName(QStringLiteral("tbsNetzwerk"));
    auto *colN = new QVBoxLayout(pageNetz);
    colN->setContentsMargins(0, 0, 0, 0);
    FNetzwerk = new QListWidget(pageNetz);
    FNetzwerk->setObjectName(QStringLiteral("lvDBNetzwerk"));
    FNetzwerk->setIconSize(QSize(24, 24));
    colN->addWidget(FNetzwerk, 1);
    auto *buttonsN = new QHBoxLayout;
    auto *settings = button(pageNetz, QStringLiteral("btEinstellungen"), QStringLiteral("Einstellungen"),
                            QStringLiteral("Zugangsdaten zur Datenbank"));
    auto *okN = button(pageNetz, QStringLiteral("btOKNetzwerk"), QStringLiteral("OK"),
                       QStringLiteral("Netzwerkdatenbank auswählen"));
    auto *cancelN = button(pageNetz, QStringLiteral("btAbbrechenNetzwerk"), QStringLiteral("Abbrechen"));
    buttonsN->addWidget(settings);
    buttonsN->addStretch(1);
    buttonsN->addWidget(okN);
    buttonsN->addWidget(cancelN);
    colN->addLayout(buttonsN);
    FPages->addWidget(pageNetz);

    // The item may be null when no row is current; selectLokal then empties the name and disables
    // OK.
    connect(FLokal, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem *item) { selectLokal(item); });
    // Return on the list opens the school, as a double click does.
    for (auto signal : {&QListWidget::itemDoubleClicked, &QListWidget::itemActivated})
        connect(FLokal, signal, this, [this](QListWidgetItem *item) {
            // Takes the school from the item the signal names, so the result does not depend on
            // the selection signal having come first. OK being enabled then serves as the test
            // that a name is set.
            selectLokal(item);
            if (FOK->isEnabled())
                accept();
        });
    connect(FOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cancelN, &QPushButton::clicked, this, &QDialog::reject);
    connect(neu, &QPushButton::clicked, this, &TfrmDBSelect::btNeuClick);
    // The chooser closes only when login data are there; after a cancelled login it stays open. A
    // double click on the network entry follows the same rule.
    connect(okN, &QPushButton::clicked, this, [this] {
        if (btOKNetzwerkClick())
            accept();
    });
    connect(FNetzwerk, &QListWidget::itemDoubleClicked, this, [this] {
        if (btOKNetzwerkClick())
            accept();
    });
    connect(settings, &QPushButton::clicked, this, &TfrmDBSelect::btEinstellungenClick);
    connect(daten, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(this, QStringLiteral("Aktueller Datenordner"),
                          QStringLiteral("<b>") + MsgText(FDBDirLokal) +
                              QStringLiteral("</b><BR><BR>In diesem Ordner werden die "
                                             "Datenbankdateien auf der Festplatte gespeichert.<BR><BR>Einen "
                                             "anderen Datenordner können "
                                             "Sie im Fenster \"Datensicherung\" auswählen."),
                          QStringLiteral("I"));
    });
    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("pmnuLokal"));
    QAction *toggle = popup->addAction(QStringLiteral("Netzwerkdatenbanken anzeigen/ausblenden"));
    toggle->setObjectName(QStringLiteral("pmnuNetzwerkAnzeigen"));
    connect(toggle, &QAction::triggered, this, [this] {
        // The setting is switched first, because Layout is then given the value read back from it.
        setServerOffered(!serverOffered());
        Layout(serverOffered());
    });
    // For a scroll area such as this list the position arrives in viewport coordinates, hence the
    // mapping through the viewport and not the list itself.
    connect(FLokal, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &p) { popup->popup(FLokal->viewport()->mapToGlobal(p)); });
    resize(560, 380);
}

// Reserved are names starting with "_" and the three listed folders in any case: "Backup" becomes
// "BACKUP" and matches, while "Backup2" does not. LocalDatabases hides such folders and
// NameRefusal rejects them as school names, so a folder added here affects both.
bool TfrmDBSelect::IsProgramFolderName(const QString &name)
{
    const QStringList programFolders{QStringLiteral("BACKUP"), QStringLiteral("TEXTBAUSTEINE"),
                                     QStringLiteral("FORMULARE")};
    return name.startsWith(QLatin1Char('_')) || programFolders.contains(name.toUpper());
}

// Only folders count as schools, plain files are passed over. The names come sorted without regard
// to case, and a folder that does not exist gives an empty list.
QStringList TfrmDBSelect::LocalDatabases(const QString &folder)
{
    QStringList list;
    for (const QString &name :
         QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        if (!IsProgramFolderName(name))
            list << name;
    return list;
}

void TfrmDBSelect::FillLokal()
{
    FLokal->clear();
    const QIcon icon = ui::themeIcon(QStringLiteral("institution"));
    for (const QString &name : LocalDatabases(FDBDirLokal))
        new QListWidgetItem(icon, name, FLokal);
    // With two or more schools the first is preselected; with one or none no row is current, so OK
    // stays disabled until the user picks.
    if (FLokal->count() > 1)
        FLokal->setCurrentRow(0);
    else
        FLokal->setCurrentRow(-1); // one school: the user picks it
    // Set here as well as in selectLokal, because going from no current row to no current row
    // brings no signal.
    FOK->setEnabled(FLokal->currentItem() != nullptr);
    FLokal->scrollToTop();
}

// Records the local choice: kind "L" and the folder name as database name. A null item gives an
// empty name, and OK follows the name, so the dialog cannot be confirmed with OK while nothing is
// chosen.
void TfrmDBSelect::selectLokal(QListWidgetItem *item)
{
    DBConnection.Kind = QStringLiteral("L");
    DBConnection.DataBase = item ? item->text() : QString();
    FOK->setEnabled(!DBConnection.DataBase.isEmpty());
}

// Shows or hides the column with the two page buttons. Without it there would be no way back from
// the network page, so hiding it also returns to the local one. The title can say "Lokal" without
// checking the page, because both callers run with the local page in front: execute selects it
// first, and the context menu belongs to the local list.
void TfrmDBSelect::Layout(bool withServer)
{
    FLeft->setVisible(withServer);
    setWindowTitle(withServer ? QStringLiteral(" Schule auswählen  [Lokal]")
                              : QStringLiteral(" Schule auswählen"));
    if (!withServer)
        FPages->setCurrentIndex(0);
}

// The indexes follow the order in which the constructor adds the pages: 0 is local, 1 is network.
void TfrmDBSelect::ShowPage(bool network)
{
    FPages->setCurrentIndex(network ? 1 : 0);
    setWindowTitle(network ? QStringLiteral(" Schule auswählen  [Netzwerk]")
                           : QStringLiteral(" Schule auswählen  [Lokal]"));
}

// Rebuilds both lists and the layout on each call, so the same dialog object can be run again.
// True means the user confirmed and DBConnection holds the choice.
bool TfrmDBSelect::execute()
{
    FOK->setEnabled(false);
    FPages->setCurrentIndex(0);
    setWindowTitle(QStringLiteral(" Schule auswählen"));
    Layout(serverOffered());
    FNetzwerk->clear();
    new QListWidgetItem(ui::themeIcon(QStringLiteral("network-server")),
                        (gProg ? gProg->PName : ZLProgName()) + QStringLiteral(" (Netzwerk DB)"), FNetzwerk);
    FillLokal();
    // When no school is found, the data module's DBCreateMusterdaten runs and the folder is read
    // once more. Without dmData the list stays empty and OK disabled.
    if (FLokal->count() == 0 && dmData) {
        dmData->DBCreateMusterdaten();
        FillLokal();
    }
    // Relies on the object name given in the constructor; the two must change together.
    findChild<QPushButton *>(QStringLiteral("btLokal"))->setFocus();
    if (ui::Presenter::instance().execDialog(this) == QDialog::Accepted)
        return true;
    // FillLokal may already have preselected a school, which wrote its name to DBConnection;
    // emptied here so that it does not pass for a choice after cancelling.
    DBConnection.DataBase.clear();
    return false;
}

// The list is read again only when DBNew reports success. The selection then follows FillLokal's
// rule and not the new school: with "Abc" present and "Zoo" just added, "Abc" is current.
void TfrmDBSelect::btNeuClick()
{
    if (dmData && dmData->DBNew(QString()))
        FillLokal();
    FLokal->setFocus();
}

// Loads the stored login and asks the user only if server, user or password is empty. Entries are
// saved only after the login dialog was confirmed; cancelling it returns false, which keeps the
// chooser open.
bool TfrmDBSelect::btOKNetzwerkClick()
{
    LoadDBServerLogin(gProg ? gProg->PName : QString(), QString());
    if (DBConnection.Server.isEmpty() || DBConnection.User.isEmpty() || DBConnection.Password.isEmpty()) {
        if (!ShowDBServerLogin())
            return false;
        SaveDBServerLogin();
    }
    // Not reached after a cancelled login, so the kind is not switched to "R" for a network choice
    // that was given up.
    DBConnection.Kind = QStringLiteral("R");
    return true;
}

// Unlike the OK path, this opens the login dialog even when the data are complete, and it neither
// sets the kind nor closes the chooser.
void TfrmDBSelect::btEinstellungenClick()
{
    LoadDBServerLogin(gProg ? gProg->PName : QString(), QString());
    if (ShowDBServerLogin())
        SaveDBServerLogin();
}

// ------------------------------------------------------------------ new database

namespace {
// The order here is the order in the combo box. "--" means no Land, and "NI" must stay in the list
// because execute preselects it.
const char *const kLaender[] = {"BB", "BE", "BW", "BY", "HB", "HE", "HH", "MV", "NI", "NW",
                                "RP", "SH", "SL", "SN", "ST", "TH", "A",  "CH", "--"};
} // namespace

// An empty name for "--" leaves the label beside the combo box blank and keeps the entry out of
// the tooltip.
QString DBNewLandName(const QString &code)
{
    return code == QLatin1String("--") ? QString() : BundeslandName(code);
}

TfrmDBNew::TfrmDBNew(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDBNew"));
    setWindowTitle(QStringLiteral("Neue Schuldatenbank anlegen"));
    auto *col = new QVBoxLayout(this);
    col->setSpacing(10);
    col->addWidget(ZLTitleLabel(QStringLiteral("Neue Schule anlegen"), QStringLiteral("lbTitel"), 1.4, this));
    auto *info = ZLTextLabel(
        QStringLiteral("Geben Sie hier eine Bezeichnung ein, unter der die Daten Ihrer Schule auf der "
                       "Festplatte gespeichert werden. "
                       "Den vollständigen Namen der Schule tragen Sie später in den Schuldaten ein.\n\n"
                       "Sie können beliebig viele Schulen anlegen und später auswählen. Eine Schuldatenbank "
                       "enthält alle Schüler "
                       "einer Schule mit allen Zeugnissen."),
        QStringLiteral("lbInfo"), this);
    col->addWidget(info);

    auto *nameLabel = new QLabel(QStringLiteral("Bezeichnung (max. 40 Zeichen)"), this);
    col->addWidget(nameLabel);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(40);
    edName->setToolTip(QStringLiteral(
        "Datenbankname\r\n\r\nunter diesem Namen wird die Datenbankdatei auf der Festplatte gespeichert"
        "\r\n(max 40 Zeichen)"));
    // Letters, digits, blank and "_", and the accented letters of Latin-1; also for pasted text.
    edName->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[ 0-9A-Za-z_\u00c4-\u00dc\u00e4-\u00fc]*$")), edName));
    nameLabel->setBuddy(edName);
    col->addWidget(edName);

    auto *landRow = new QHBoxLayout;
    landRow->addWidget(new QLabel(QStringLiteral("Land"), this));
    cbLand = new QComboBox(this);
    cbLand->setObjectName(QStringLiteral("cbLand"));
    QString landHint;
    for (const char *code : kLaender) {
        cbLand->addItem(QLatin1String(code));
        if (!DBNewLandName(QLatin1String(code)).isEmpty())
            landHint += QLatin1String(code) + QStringLiteral(" = ") + DBNewLandName(QLatin1String(code)) +
                        QLatin1Char('\n');
    }
    // Each entry ends in a line break, so the last one is cut off here.
    cbLand->setToolTip(landHint.trimmed());
    landRow->addWidget(cbLand);
    lbLand = new QLabel(this);
    lbLand->setObjectName(QStringLiteral("lbLand"));
    landRow->addWidget(lbLand, 1);
    col->addLayout(landRow);
    // Connected after the box is filled, so adding the codes does not set the label; execute gives
    // it its first text.
    connect(cbLand, &QComboBox::currentTextChanged, this,
            [this](const QString &code) { lbLand->setText(DBNewLandName(code)); });

    cbMusterformulare =
        new QCheckBox(QStringLiteral(" Musterzeugnisformulare herunterladen und installieren"), this);
    cbMusterformulare->setObjectName(QStringLiteral("cbMusterformulare"));
    cbMusterformulare->setChecked(true);
    col->addWidget(cbMusterformulare);

    auto *buttons = new QHBoxLayout;
    auto *help = button(this, QStringLiteral("btHilfe"), QStringLiteral("Hilfe"));
    btWeiter = button(this, QStringLiteral("btWeiter"), QStringLiteral("Weiter"));
    btWeiter->setDefault(true);
    auto *cancel = button(this, QStringLiteral("btAbbrechen"), QStringLiteral("Abbrechen"));
    buttons->addWidget(help);
    buttons->addStretch(1);
    buttons->addWidget(btWeiter);
    buttons->addWidget(cancel);
    col->addLayout(buttons);
    // Goes by the trimmed name, so a field holding only blanks keeps the button disabled.
    connect(edName, &QLineEdit::textChanged, this, [this] { btWeiter->setEnabled(!Name().isEmpty()); });
    connect(btWeiter, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(
            this, QStringLiteral("Neue Schuldatenbank anlegen"),
            QStringLiteral(
                "<B>Bundesland auswählen</B><BR><BR>Je nach ausgewähltem Land werden unterschiedliche "
                "Funktionen im Programm aktiviert.<BR><BR><B>Musterzeugnisformulare</B><BR><BR>Mit den "
                "Musterformularen können Sie sofort Zeugnisse anlegen; eigene Formulare lassen sich "
                "später jederzeit hinzufügen."),
            QStringLiteral("I"));
    });
    // The field starts empty and textChanged reports only changes, so the first state has to be
    // set by hand.
    btWeiter->setEnabled(false);
    resize(460, 360);
}

// The checks in this dialog use this trimmed form: " Nord " counts as "Nord".
QString TfrmDBNew::Name() const
{
    return edName->text().trimmed();
}

// Gives the code and not the name of the Land; with no Land chosen that is "--", not an empty
// string.
QString TfrmDBNew::Bundesland() const
{
    return cbLand->currentText();
}

bool TfrmDBNew::Musterformulare() const
{
    return cbMusterformulare->isChecked();
}

// Asks until the name is acceptable or the user cancels. A preset name is fixed, its field being
// locked; with an empty one the user types it.
bool TfrmDBNew::execute(const QString &presetName)
{
    edName->setText(presetName);
    edName->setEnabled(presetName.isEmpty());
    if (presetName.isEmpty())
        edName->setFocus();
    cbLand->setCurrentText(QStringLiteral("NI"));
    // Set directly, because on a second run "NI" may still be current and then no change signal
    // comes.
    lbLand->setText(DBNewLandName(QStringLiteral("NI")));
    btWeiter->setEnabled(!Name().isEmpty());
    // Without gProg the folder stays empty, and NameRefusal then leaves out the comparison with
    // existing names.
    const QString dataDir = gProg ? gProg->DataDir() : QString();
    // After a refusal the same dialog opens again with the entries kept. Confirming with an empty
    // name ends the loop like a cancel, with false.
    while (ui::Presenter::instance().execDialog(this) == QDialog::Accepted && !Name().isEmpty()) {
        const QString refusal = NameRefusal(dataDir, Name());
        if (refusal.isEmpty())
            return true;
        ShowMessageDialog(this, QStringLiteral("Bezeichnung nicht möglich"), refusal, QStringLiteral("W"));
    }
    return false;
}

// Gives the message that explains why a name cannot be used, or an empty string when it can. What
// is tested is the folder name made from the input, since that is what would meet the other
// folders on disk.
QString TfrmDBNew::NameRefusal(const QString &dataDir, const QString &name)
{
    const QString folder = MakeValidFileName(name.trimmed(), true);
    if (TfrmDBSelect::IsProgramFolderName(folder))
        return QStringLiteral("Die Bezeichnung \"") + MsgText(name) +
               QStringLiteral("\" ist für einen Ordner des Programms reserviert und kann nicht als Schule "
                              "angezeigt werden.<br><br>Bitte wählen Sie eine andere Bezeichnung.");
    // Files count as well as folders, since either would occupy the name. With "Nord" present, a
    // folder name "NORD" is refused, and the message quotes the existing spelling.
    if (!dataDir.isEmpty()) {
        // Folder names are compared as the file system of the other platform would (no case).
        for (const QString &existing : QDir(dataDir).entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot))
            if (existing.compare(folder, Qt::CaseInsensitive) == 0)
                return QStringLiteral("Eine Schule mit der Bezeichnung \"") + MsgText(existing) +
                       QStringLiteral("\" gibt es bereits.<br><br>Bitte wählen Sie eine andere Bezeichnung.");
    }
    return QString();
}

