#pragma once
// Pupils of the current school year from the school-administration program's
// MySQL database: the login dialog "Anmeldung" and the built-in query.

#include <QDialog>
#include <QString>

#include "platform/ui/WidgetsFwd.h"

class TSchuelerLeser;
struct TLeseErgebnis;

// The built-in query "SQL_DANIS_MySQL_Import": fixed text without parameters.
QString DaNiSImportSQL();

class TfrmDaNiSAnmeldung : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDaNiSAnmeldung(QWidget *parent = nullptr);
    QLineEdit *eQuelle, *eServer, *eBenutzername, *eKennwort, *eDatenbank;
    QSpinBox *ePort;
};

// Asks for the login, connects (with TLS when the server offers it), runs the
// query and stages its rows. False when the dialog was cancelled; the login
// data are neither stored nor logged.
bool ReadSchuelerFromDaNiSMySQL(QWidget *owner, TSchuelerLeser &leser, TLeseErgebnis &ergebnis);
