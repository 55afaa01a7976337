#include "app/ZLStartup.h"

#include "app/Wiring.h"
#include "app/ZLSplash.h"
#include "app/fZLDBBackup.h"
#include "app/fmain.h"
#include "core/Data.h"
#include "core/Progini.h"
#include "core/ZLDatum.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "core/fZLDBServerLoginDaten.h"
#include "platform/os/RunFolder.h"
#include "lists/documents/ZLDokument.h"
#include "lists/wordprocessor/zlBrief.h"
#include "records/ZLSchuldatenDB.h"
#include "records/ZLSchule.h"
#include "records/ZLZeugnis.h"
#include "reportcards/ZLFormular.h"
#include "reportcards/ZLTextbau.h"

#include <QApplication>

namespace {

TZLStartOptions g_options;
bool g_programPasswordOk = true;
bool g_created = false;

void createTextHelpers() { InitTextHelpers(); }
void freeTextHelpers() { FinalizeTextHelpers(); }

void createFileHelpers() { SoundOn = true; }

void createProg()
{
    ZLInitResources();
    if (QApplication::windowIcon().isNull() || QApplication::windowIcon().availableSizes().isEmpty())
        QApplication::setWindowIcon(ZLProgramIcon());
    // Icons come from the breeze theme where the desktop names none.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
        QStringList paths = QIcon::themeSearchPaths();
        QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
        if (dataDirs.isEmpty())
            dataDirs = QStringLiteral("/usr/local/share:/usr/share");
        for (const QString &dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
            if (!paths.contains(dir + QStringLiteral("/icons")))
                paths << dir + QStringLiteral("/icons");
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(QStringLiteral("breeze"));
    }
    gProg = new TZLProg(g_options.programFile);
    if (!g_options.userSettingsFile.isEmpty())
        gProg->SetUserSettingsFile(g_options.userSettingsFile);
    // Work folders that a crashed run left in the system's temporary folder hold
    // pupils' data in the clear (a decrypted report-card file, an import's
    // staging tables): they go before this run makes its own.
    os::RunFolder::removeAbandoned({QString::fromUtf8(kvversion::ProductName), QStringLiteral("kv7-zeugnisdatei"), QStringLiteral("kv7-import")});
    gProg->Initialize();
    if (gProg->RunDir().isEmpty())
        ShowPlainMessage(QStringLiteral("Der temporäre Ordner des Programms konnte nicht angelegt werden."));
    g_programPasswordOk = gProg->CheckPWProg();
}

void freeProg()
{
    if (!gProg)
        return;
    gProg->HideWaitInfo();
    QString error;
    if (!gProg->RemoveTempDir(&error))
        ShowPlainMessage(error);
    delete gProg;
    gProg = nullptr;
    gFormatSettings = TFormatSettings();
    gMessageText.clear();
}

void createDates() { InitDateHelpers(); }
void freeDates() { FinalizeDateHelpers(); }

// The data unit's settings on the program object.
void createDataSettings()
{
    gProg->DBMajorVersion = 7;
    gProg->DBMinorVersion = 5;
    gProg->PBackupCode = QStringLiteral("Klarventa 7");
    gProg->PBackupProgCode = QStringLiteral("KV7_");
    InitDataUnit();
    // Dates are always "dd.mm.yyyy" (German names, fixed format) whatever the system
    // locale; Qt does not follow later changes of the regional settings by itself.
}

void freeDataSettings() { FinalizeDataUnit(); }

void freeDBConnection() { DBConnection.Clear(); }

void createOptions() { gOptions = new TZLOptions; }
void freeOptions()
{
    delete gOptions;
    gOptions = nullptr;
}

void createDataModule()
{
    dmData = new TdmData;
    WireDataModule(*dmData);
}
void freeDataModule()
{
    delete dmData;
    dmData = nullptr;
}

std::vector<TZLStartupUnit> &units()
{
    static std::vector<TZLStartupUnit> list{
        {"ZLText", &createTextHelpers, &freeTextHelpers},
        {"ZLFiles", &createFileHelpers, nullptr},
        {"ZLProg", &createProg, &freeProg},
        {"fZLDBServerLoginDaten", nullptr, &freeDBConnection},
        {"ZLDatum", &createDates, &freeDates},
        {"ZLZeugnis", &ZLZeugnisInit, &ZLZeugnisFinalize},  // gZeugnisnoten, then gZeugnis
        {"ZLSchule", &ZLSchuleInit, &ZLSchuleFinalize},     // gSchule, then gSchueler
        {"ZLTextbau", &ZLTextbauInit, &ZLTextbauFinalize},  // gTextbausteine
        {"ZLEinstellungen", &createOptions, &freeOptions},  // gOptions
        {"ZLSchuelerQuery", nullptr, nullptr},  // SchuelerQuery
        {"zlBrief", &ZLBriefInit, &ZLBriefFinalize},  // gBrief
        {"ZLWPFelder", nullptr, nullptr},       // WPTAnsichtOptionen
        {"zlWeb", nullptr, nullptr},            // gFtp
        {"ZLDokument", &ZLDokumentInit, &ZLDokumentFinalize},  // gDokumente
        {"ZLFormular", &ZLFormularsammlungInit, &ZLFormularsammlungFinalize},  // gFormularsammlung
        {"Data", &createDataSettings, &freeDataSettings},
    };
    return list;
}

}  // namespace

const std::vector<TZLStartupUnit> &ZLStartupUnits()
{
    return units();
}

bool ZLCreateGlobals(const TZLStartOptions &options)
{
    Q_ASSERT(!g_created);
    g_options = options;
    g_programPasswordOk = true;
    g_created = true;
    // A wrong program password lets the remaining steps run; the caller ends the program.
    for (const TZLStartupUnit &unit : units())
        if (unit.create)
            unit.create();
    return g_programPasswordOk;
}

void ZLFreeGlobals()
{
    if (!g_created)
        return;
    g_created = false;
    const auto &list = units();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->destroy)
            it->destroy();
}

TZLMainBodySteps &ZLMainBodySteps()
{
    static TZLMainBodySteps steps{&createDataModule, &freeDataModule, nullptr, nullptr};
    return steps;
}

std::unique_ptr<TfrmMain> ZLStartMainBody(const QStringList &arguments, bool isAdmin)
{
    QApplication::setApplicationDisplayName(QString::fromLatin1(kvversion::ApplicationTitle));
    if (gProg->RestartAfterUpdate(arguments, isAdmin))
        return nullptr;
    const QString first = arguments.value(1);
    if (first.contains(QLatin1Char('.')))
        ShowStatusNotice(500, first);

    // Released also when a creation step fails.
    auto splash = std::make_unique<TZLSplashFRM>();
    splash->ShowNow();
    const TZLMainBodySteps &steps = ZLMainBodySteps();
    if (steps.createDataModule)
        steps.createDataModule();
    if (steps.createWPLanguage)
        steps.createWPLanguage();
    // The main window enables the controls whose commands are registered.
    if (dmData)
        WireProgram();
    auto window = std::make_unique<TfrmMain>();
    splash.reset();
    return window;
}

void ZLEndMainBody()
{
    const TZLMainBodySteps &steps = ZLMainBodySteps();
    if (steps.freeWPLanguage)
        steps.freeWPLanguage();
    if (steps.freeDataModule)
        steps.freeDataModule();
}
