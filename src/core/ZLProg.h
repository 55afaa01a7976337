#pragma once
// The program object gProg: identity, folders, ini files, passwords and the state
// flags every window reads; the message routines and the wait window.

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/os/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class QSettings;
class TfrmZLWaitInfo;

// Fixed number and date format with which grades are read as numbers,
// independent of the user's regional settings.
struct TFormatSettings {
    QString CurrencyString;
    int CurrencyDecimals = 0;
    QChar DateSeparator;
    QChar TimeSeparator;
    QString ShortDateFormat;
    QChar ThousandSeparator;
    QChar DecimalSeparator;
};

extern TFormatSettings gFormatSettings;
// Shared content text that callers fill before passing it to a message routine.
extern QString gMessageText;

// Version data of the program.
namespace kvversion {
inline constexpr const char *ProductName = "ZLS Klarventa 7";
inline constexpr const char *ApplicationTitle = "Klarventa 7";
inline constexpr const char *ProductVersion = "7.6.6.0";
inline constexpr const char *InternalName = "KLARVENT7";
inline constexpr const char *LegalCopyright = "Copyright \u00a9 Zelbo Software";
inline constexpr const char *Maker = "Zelbo Software";
// The maker's web site; shown in the about box and opened from the help commands.
inline constexpr const char *MakerWebAddress = "www.zelbo-software.example";
inline constexpr const char *MakerWebUrl = "https://www.zelbo-software.example/";
// The maker's help site, opened from the help page.
inline constexpr const char *MakerHelpUrl = "https://hilfe.zelbo-software.example/";
}  // namespace kvversion

class TZLProg {
public:
    // programFile: the program file whose folder holds setup.ini and the password
    // file; empty means the running program. Tests pass a file in a private folder.
    explicit TZLProg(const QString &programFile = QString());
    ~TZLProg();
    TZLProg(const TZLProg &) = delete;
    TZLProg &operator=(const TZLProg &) = delete;

    // The unit's start-up step: format settings, version data, portable flag,
    // private temporary folder. The program password is checked separately.
    void Initialize();

    // --- fields
    QString FUser;
    QString FDataBase;
    QString FDataDir;
    QString FDataDirA;
    QString FBackupDir;
    QString FTemplateDir;
    QString FTemplateImageDir;
    QString FProofDir;
    QString FADir;
    QString FAFileName;

    QString PName = QStringLiteral("ZLS-Programm");
    QString PCode;
    QString PVersion;
    QString POSName;
    QString PCopyright;
    QString PBackupCode = QStringLiteral("ZLSDaten");
    QString PBackupProgCode = QStringLiteral("ZLS_");
    bool PPortableVersion = false;
    QString RegKeyUser;
    QString RegKeyMachine;

    QString Password;    // table password of the open database, in memory only
    // Stored forms (a "pbkdf2-sha256$..." hash or, from old files, the clear text);
    // empty means no password. Compare with VerifyPassword, never with ==.
    QString PWAdmin;
    QString PWAdminTMP;  // the administrator password typed last in this run
    QString PWProg;
    QString DefaultPW;

    int ProgFarbID = 0;
    bool DBOpen = false;
    int DBMajorVersion = 1;
    int DBMinorVersion = 0;
    QString DBSessionName;
    QString DBDataBaseName;
    QDateTime DatumLastProgStart;
    QDateTime DatumLastUpdateCheck;
    bool AutoUpdateCheck = true;
    QString TMPDir;  // private temporary folder of this run, without trailing delimiter; read it through RunDir()
    QString DataDirCode;
    bool ReadOnly = false;
    bool AutoBackup = false;

    // --- folders and files (folders with trailing delimiter)
    // The run's private folder, without trailing delimiter, for every file the
    // program writes there: checked at each use as the program's own private
    // folder (the user's, no link, closed to others; made again when it went).
    // Empty when it cannot be that.
    QString RunDir() const;
    QString ProgFile() const { return FProgFile; }
    QString ProgDir() const;
    QString DataDir() const;
    QString DataDirCommon() const;
    QString DefDataDir() const;
    QString DefaultDataDir() const;
    QString DefaultImgDir() const;
    QString BackupDir() const { return FBackupDir; }
    void SetBackupDir(const QString &dir);
    QString TemplateDir() const;
    QString TemplateImageDir() const;
    QString UserDir() const;
    QString PasswordFile() const;
    QString ProgIniFile() const;
    QString ProgSetupIniFile() const;
    QString ADir() const;
    // The settings group of window placements below the user key.
    static QString WindowPlacementKey() { return QStringLiteral("Ansicht"); }

    // The user's settings store: the native store under "Zelbo Software"/PName,
    // in a portable copy the program ini beside the program.
    std::unique_ptr<QSettings> OpenUserSettings() const;
    // Tests point the user store at an ini file of their own.
    void SetUserSettingsFile(const QString &iniFile) { FUserSettingsFile = iniFile; }

    void GetVersionInfo();
    bool CheckPPortableVersion() const;
    bool CheckDataDir(bool showErrorMessage);
    QString ZLGetWinVersion() const;
    static bool ZLIsAdmin();

    // --- ini files
    QString TrimIniFileName(const QString &aFileName) const;
    QString INIReadString(const QString &aIniFile, const QString &aKategorie, const QString &aKey,
                          const QString &aDefault) const;
    bool INIWriteString(const QString &aIniFile, const QString &aKategorie, const QString &aKey,
                        const QString &aStr) const;

    // --- passwords
    void PWLoad();
    // The password prompt; empty when cancelled.
    QString ZLGetKennwort(const QString &aTitel, const QString &aText) const;
    bool CheckPWAdmin();
    // True while the administrator password typed in this run has been verified
    // (no prompt, no hashing): the status bar shows the administrator session.
    bool AdminSessionOpen() const
    {
        return !PWAdmin.isEmpty() && !PWAdminTMP.isEmpty() && PWAdminTMP == FAdminVerifiedTyped && PWAdmin == FAdminVerifiedFor;
    }
    bool CheckPWProg();
    bool CheckReadOnly(bool showMessage) const;
    // Asks for the password of the named school (empty: the current one).
    QString GetDBPassword(const QString &aDataBase) const;
    QString KennwortChange(const QString &aDataBase, const QString &aTitle) const;

    // --- wait window
    void ShowWaitInfo(const QString &s);
    void HideWaitInfo();
    void WaitInfoSetText(const QString &s);
    TfrmZLWaitInfo *WaitInfo() const;

    // --- shell services
    void ShowProgInfo(const QString &aTitle) const;
    void StartURL(const QString &url) const;
    void UpdatesInternet() const;
    bool CreateDesktopIcon() const;
    // After an update run as administrator ("UPDATE" in the first argument): the
    // notice, and true: the program ends. isAdmin: ZLIsAdmin(), given by the caller.
    bool RestartAfterUpdate(const QStringList &arguments, bool isAdmin) const;

    // Removes the temporary folder now; false when something stayed behind.
    bool RemoveTempDir(QString *error = nullptr);

private:
    QString FProgFile;
    QString FUserSettingsFile;
    std::unique_ptr<os::RunFolder> FRunFolder;
    QPointer<TfrmZLWaitInfo> FWaitInfo;
    // Remembers which stored admin password the typed one was verified against,
    // so that the slow hash runs once per entry, not once per guarded command.
    QString FAdminVerifiedFor;
    QString FAdminVerifiedTyped;
};

extern TZLProg *gProg;

// Program name for titles; usable also before gProg exists.
QString ZLProgName();

// One key of an ini file that other tools write (setup.ini, the password file):
// section and key without regard to case, the value exactly as written after "="
// (blanks around it trimmed; ",", backslashes and quotes kept); UTF-8, else Windows-1252.
// aDefault when the file, the section or the key is missing.
QString ReadIniValue(const QString &file, const QString &section, const QString &key,
                     const QString &aDefault = QString());

// --- Message routines. Content is rich text (<b>, <i>, <br>, links); pass data
// (file names, engine errors, pupil names) through MsgText first.

// Escapes data so that it shows literally inside a message content.
QString MsgText(const QString &data);

// kind "W": warning, "E": error, anything else: information. sound: a sound
// name of the program ("signal", "fehler"); empty gives the default beep.
void ShowMessageDialog(QWidget *owner, const QString &instruction, const QString &content,
                       const QString &kind = QString(), const QString &sound = QString());
// Two command-link buttons, the second is the default unless defaultButton says
// otherwise. 1 or 2; 0 when the box was closed without a button (callers treat 0 as cancel).
int ShowQuestionDialog(QWidget *owner, const QString &instruction, const QString &content,
                       const QString &button1, const QString &button2,
                       const QString &sound = QString(), int defaultButton = 2);
// One command link per "|"-separated caption, no default. The 1-based number of
// the pressed button; 0 when closed without one. gMessageText holds the last caption.
int ShowChoiceDialog(QWidget *owner, const QString &instruction, const QString &content,
                     const QString &buttons, const QString &sound = QString());
// One of the fixed numbered notices (100, 110, 111, 112, 120, 130, 200, 201, 400,
// 500, 510); other numbers show nothing. argument: the start parameter for 500.
void ShowStatusNotice(int number, const QString &argument = QString());
// A plain box with the program name as title and no icon; text is plain text.
void ShowPlainMessage(const QString &text);
// gProg's RunDir(); empty without the program object.
QString ZLRunDir();
// Says where a PDF the user asked for was written (the full path).
void ShowPdfWritten(QWidget *owner, const QString &fileName);

// The instruction and content of a notice; false for an unknown number.
bool StatusNoticeText(int number, const QString &argument, QString *instruction, QString *content);

// Flag ? a : b.
inline QString IfThenText(bool flag, const QString &ifTrue, const QString &ifFalse)
{
    return flag ? ifTrue : ifFalse;
}

// Window placement under the user key; nothing in a portable copy.
void SaveWindowPlacement(QWidget *form, const QString &key);
void RestoreWindowPlacement(QWidget *form, const QString &key);
