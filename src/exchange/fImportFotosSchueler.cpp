/*
 * Imports the picture files of a folder as pupils' photos and previews each stored picture during
 * the run. Vorbereiten makes the table importer, choosing a folder fills FFilelist, and
 * btImportClick hands the files one by one to TFotoImport and logs each outcome in lbx. The loop
 * runs in the GUI thread and lets events through after each file, so FLaeuft and FStop connect it
 * with the key and close handlers. Vorbereiten has to come before btImportClick, which returns 0
 * as long as FTabelle is null.
 */
#include "exchange/fImportFotosSchueler.h"

#include "core/ZLDialogParts.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "exchange/ZLFotoImport.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {
const QString kDatei = QStringLiteral("DATEI");
const QString kBilderordner = QStringLiteral("Bilderordner");
} // namespace

TfrmImportFotosSchueler::TfrmImportFotosSchueler(db::Connection &schule, QWidget *parent)
    : QDialog(parent), FSchule(schule)
{
    setObjectName(QStringLiteral("frmImportFotosSchueler"));
    setWindowTitle(ZLProgName());
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTitleLabel(QStringLiteral("Schülerfotos importieren"), QStringLiteral("lbTitel"), 1.3, this));
    haupt->addWidget(ZLTextLabel(
        QStringLiteral("Über diese Funktion können Sie Schülerfotos importieren, die als einzelne "
                       "Grafikdateien in einem Ordner gespeichert sind.\n\n"
                       "Nachname_Vorname_ddmmjjjj.jpg\nNachname_Vorname.jpg"),
        QStringLiteral("lbInfo"), this));

    auto *ordner = new QHBoxLayout;
    btAuswahlBilderordner =
        ZLButton(QStringLiteral(" Bilderordner auswählen"), QStringLiteral("btAuswahlBilderordner"), this);
    lbBilderordner = new QLabel(this);
    lbBilderordner->setObjectName(QStringLiteral("lbBilderordner"));
    lbBilderordner->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ordner->addWidget(btAuswahlBilderordner);
    ordner->addWidget(lbBilderordner, 1);
    haupt->addLayout(ordner);

    auto *mitte = new QHBoxLayout;
    lbx = ZLProtokollListe(QStringLiteral("lbx"), this);
    mitte->addWidget(lbx, 1);
    dbBild = new QLabel(this);
    dbBild->setObjectName(QStringLiteral("dbBild"));
    dbBild->setFixedSize(160, 200);
    dbBild->setAlignment(Qt::AlignCenter);
    mitte->addWidget(dbBild);
    haupt->addLayout(mitte, 1);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    haupt->addWidget(ProgressBar);
    lbAnzahl = new QLabel(this);
    lbAnzahl->setObjectName(QStringLiteral("lbAnzahl"));
    haupt->addWidget(lbAnzahl);

    auto *fuss = new QHBoxLayout;
    btImport = ZLButton(QStringLiteral(" Datenimport starten"), QStringLiteral("btImport"), this);
    btOK = ZLButton(QStringLiteral("&Schließen"), QStringLiteral("btOK"), this);
    fuss->addWidget(btImport);
    fuss->addStretch(1);
    fuss->addWidget(btOK);
    haupt->addLayout(fuss);

    ProgressBar->hide();
    dbBild->hide();
    connect(btAuswahlBilderordner, &QPushButton::clicked, this, &TfrmImportFotosSchueler::btAuswahlBilderordnerClick);
    connect(btImport, &QPushButton::clicked, this, [this] { btImportClick(); });
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    resize(620, 520);
}

// Defined here because the header only forward-declares TFotoImport, and unique_ptr needs the
// complete type to delete it.
TfrmImportFotosSchueler::~TfrmImportFotosSchueler() = default;

void TfrmImportFotosSchueler::Vorbereiten(const QString &ATableName)
{
    setWindowTitle(QLatin1Char(' ') + ZLProgName());
    lbAnzahl->hide();
    // The import button and the folder label stay hidden until OrdnerLesen finds pictures, the
    // protocol until a run has filled it.
    lbBilderordner->hide();
    lbx->hide();
    btImport->hide();
    FImageDir = gOptions ? gOptions->ReadDBString(kDatei, kBilderordner, QString()) : QString();
    FTableName = ATableName;
    FTabelle = std::make_unique<TFotoImport>(FSchule, FTableName);
    // A failed opening is only reported; the window still appears, and btImportClick opens the
    // table again before it imports.
    if (!FTabelle->Oeffnen())
        ShowPlainMessage(QStringLiteral("Fehler beim Öffnen der Schülertabelle"));
}

bool TfrmImportFotosSchueler::execute(const QString &ATableName)
{
    Vorbereiten(ATableName);
    const bool ok = ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
    // The folder is kept however the window was closed; ok affects only the return value.
    if (gOptions)
        gOptions->WriteDBString(kDatei, kBilderordner, FImageDir);
    return ok;
}

void TfrmImportFotosSchueler::btAuswahlBilderordnerClick()
{
    // The old choice is dropped before the dialog opens, so cancelling leaves no list and no
    // import button. FImageDir keeps its value and is where the next dialog starts.
    FFilelist.clear();
    btImport->hide();
    lbAnzahl->hide();
    lbBilderordner->hide();
    const QString ordner = ui::Presenter::instance().existingDirectory(
        this, {QStringLiteral("Bilderordner auswählen"), FImageDir, QString()});
    if (ordner.isEmpty())
        return;
    OrdnerLesen(ordner);
}

void TfrmImportFotosSchueler::OrdnerLesen(const QString &ordner)
{
    // Set even when the folder holds no pictures, so it is still the one remembered; the import
    // button then stays as the caller left it.
    FImageDir = ordner;
    FFilelist = FotoDateien(ordner);
    if (!FFilelist.isEmpty()) {
        btImport->show();
        lbBilderordner->setText(QDir::toNativeSeparators(ordner));
        lbBilderordner->show();
    }
}

void TfrmImportFotosSchueler::keyPressEvent(QKeyEvent *event)
{
    // The key is consumed here during a run, so QDialog does not turn it into a reject().
    if (FLaeuft && event->key() == Qt::Key_Escape) {
        FStop = true;
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmImportFotosSchueler::reject()
{
    // Closing during a run first stops it after the current file.
    if (FLaeuft) {
        FStop = true;
        return;
    }
    QDialog::reject();
}

// Returns how many files were stored, which can be fewer than were tried. FLaeuft bars a second
// run from starting inside processEvents, and FTabelle is null until Vorbereiten has run.
int TfrmImportFotosSchueler::btImportClick()
{
    if (FLaeuft || !FTabelle)
        return 0;
    // The pupils as they are now: another machine may have added some.
    if (!FTabelle->Oeffnen()) {
        ShowPlainMessage(QStringLiteral("Fehler beim Öffnen der Schülertabelle"));
        return 0;
    }
    ProgressBar->setRange(0, int(FFilelist.size()));
    ProgressBar->setValue(0);
    ProgressBar->show();
    // processEvents below would otherwise deliver clicks: a new folder choice would clear
    // FFilelist while the loop walks over it, and btOK would close the window in mid-run.
    for (QPushButton *b : {btAuswahlBilderordner, btImport, btOK})
        b->setEnabled(false);
    FLaeuft = true;
    FStop = false;
    FAnzahl = 0;
    {
        // Runs on every way out of this block, an exception included. If FLaeuft stayed true,
        // reject() would refuse to close the window and no further import could start.
        const auto ende = qScopeGuard([this] {
            for (QPushButton *b : {btAuswahlBilderordner, btImport, btOK})
                b->setEnabled(true);
            ProgressBar->hide();
            dbBild->hide();
            dbBild->clear();
            FLaeuft = false;
        });
        for (const QString &datei : std::as_const(FFilelist)) {
            const TFotoImport::Datei e = FTabelle->Importieren(FImageDir, datei);
            using E = TFotoImport::Art;
            if (e.Ergebnis == E::Gespeichert) {
                ++FAnzahl;
                // A later file found by name alone replaced an earlier photo: marked.
                const bool doppelt = !FotoDateiname(datei).Geburtsdatum.isValid() &&
                                     !lbx->findItems(e.Zeile, Qt::MatchExactly).isEmpty();
                // The search is for the unmarked line, so three files without a birth date that
                // all give the line "A" are listed as "A", "A !!" and "A !!". A file name with a
                // valid birth date is not marked.
                lbx->addItem(doppelt ? e.Zeile + QStringLiteral(" !!") : e.Zeile);
                QPixmap bild;
                // The preview is read back from the table, so it shows what was stored and not the
                // source file. The table name is joined into the text because SQL can bind values
                // but not identifiers.
                const QByteArray jpeg =
                    FSchule.scalar(QStringLiteral("SELECT Bild FROM ") + FTableName + QStringLiteral(" WHERE ID=:ID"),
                                   {{QStringLiteral("ID"), e.SchuelerID}})
                        .toByteArray();
                // When the data cannot be decoded, the preview keeps its previous state; the file
                // still counts as stored.
                if (bild.loadFromData(jpeg, "JPG")) {
                    dbBild->setPixmap(bild.scaled(dbBild->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
                    dbBild->show();
                }
            } else {
                // A refused file is logged with its reason and the run goes on with the next one.
                lbx->addItem(datei + QStringLiteral(": nicht gespeichert (") + e.Grund + QLatin1Char(')'));
            }
            ProgressBar->setValue(ProgressBar->value() + 1);
            // Lets the progress bar repaint and Escape or a close request arrive. FStop is checked
            // only after the file has been counted and logged, so a stop falls between two files.
            QCoreApplication::processEvents();
            if (FStop)
                break;
        }
    }
    ui::Presenter::instance().signal(QString());
    // After a stop this counts what was stored up to then: four files tried and one refused gives
    // "3 Bilder importiert".
    lbAnzahl->setText(QString::number(FAnzahl) + QStringLiteral(" Bilder importiert"));
    lbAnzahl->show();
    lbx->setVisible(lbx->count() > 0);
    return FAnzahl;
}
