#pragma once
// "Schülerfotos importieren": the picture files of a folder, named after the
// pupils, stored as their photos.

#include <QDialog>
#include <QStringList>
#include <memory>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TFotoImport;

class TfrmImportFotosSchueler : public QDialog {
    Q_OBJECT
public:
    explicit TfrmImportFotosSchueler(db::Connection &schule, QWidget *parent = nullptr);
    ~TfrmImportFotosSchueler() override;

    // Opens the window modally on the pupil table; true when closed with "Schließen".
    bool execute(const QString &ATableName);
    // The opening steps: the remembered folder, the table.
    void Vorbereiten(const QString &ATableName);
    // The folder dialog and the file list.
    void btAuswahlBilderordnerClick();
    void OrdnerLesen(const QString &ordner);
    // One run over the file list; the number of pictures stored.
    int btImportClick();

    QString FImageDir;
    QString FTableName;
    QStringList FFilelist;
    int FAnzahl = 0;

    QPushButton *btAuswahlBilderordner, *btImport, *btOK;
    QLabel *lbBilderordner, *lbAnzahl, *dbBild;
    QProgressBar *ProgressBar;
    QListWidget *lbx;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

private:
    db::Connection &FSchule;
    std::unique_ptr<TFotoImport> FTabelle;
    bool FLaeuft = false;
    bool FStop = false;
};
