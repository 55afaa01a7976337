#pragma once
// The template-download window: template archives from the download server's
// list, or fetched by a number, installed into the template folder.

#include "app/ZLFormularArchiv.h"
#include "core/zlWeb.h"

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

class TfrmDownloadFormulare : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDownloadFormulare(QWidget *parent = nullptr);

    // Loads the list; shows the window only when that succeeded. True after "Schließen".
    bool execute();

    // Fetches the list from the server and fills the check list; false (with a
    // message) when there is none.
    bool LoadFormularliste();
    // Fetches base folder + file name and installs it. True when templates were installed.
    bool DownloadFormularsammlung(const QString &aFileName, const QString &aBaseFolder);
    // The two download commands.
    void DownloadByNumber();
    void DownloadTicked();
    static void ReportFormsInstalled(QWidget *owner);

    const QList<TZLFormularlisteEintrag> &Formularliste() const { return FListe; }

private:
    void updateButtons();

    QLineEdit *edFormularNr;
    QPushButton *btDownloadNr;
    QListWidget *clbFormulare;
    QPushButton *btDownloadListe;
    QPushButton *btFormularordner;
    QPushButton *btSchliessen;
    QList<TZLFormularlisteEintrag> FListe;
    QString FNummer;
    bool FFailureShown = false; // the last download already said why it failed  // the number typed for the
                                // current download, for the message
};

// The hint text of the messages after templates were installed.
QString ZLFormsInstalledContent(const QString &first);
// Installs a template archive under the wait cursor and says what went wrong:
// a file with nothing usable, or an archive read only in part (that message
// under incompleteTitle). The caller names success in its own words.
TZLFormularArchivResult ZLInstallFormularArchivGemeldet(QWidget *owner, const QString &zipFile,
                                                        const QString &templateDir, bool withoutHeader,
                                                        const QString &headerFolder,
                                                        const QString &incompleteTitle);
