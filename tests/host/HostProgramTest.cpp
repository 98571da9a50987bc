// lwhost from the outside: its help, its refusal of bad command lines, the
// database it creates and fills, the dump of its grid, and the window it
// renders at 96 and 144 dots per inch, with the offscreen fallback when there
// is no display.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include "HostRun.h"

namespace {

using TRun = THostRun;

class HostProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FHome.isValid());
        QDir(FHome.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(FHome.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The user's folders all lie in the test's temporary folder.
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = HostEnvironment(FHome.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FHome.filePath(QStringLiteral("runtime")));
        // A desktop-sized screen: the window fits as designed.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), OffscreenPlatform(QSize(1920, 1200)));
        env.remove(QStringLiteral("QT_FONT_DPI"));
        return env;
    }

    // Qt's offscreen platform with one screen of `size`.
    QString OffscreenPlatform(const QSize& size) const {
        const QString file = FHome.filePath(
            QStringLiteral("screen-%1x%2.json").arg(size.width()).arg(size.height()));
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(QStringLiteral("{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, "
                                   "\"width\": %1, \"height\": %2, \"logicalDpi\": 96, "
                                   "\"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                        .arg(size.width())
                        .arg(size.height())
                        .toUtf8());
        return QStringLiteral("offscreen:configfile=") + file;
    }

    TRun Run(const QStringList& arguments, const QProcessEnvironment& env,
             int timeoutMs = 120000) const {
        return RunHostProgram(QStringLiteral(LW_HOST_EXE), arguments, env, timeoutMs);
    }
    TRun Run(const QStringList& arguments) const { return Run(arguments, Environment()); }

    QString SettingsFile() const {
        return FHome.filePath(QStringLiteral("data/lwhost/lwhost.ini"));
    }

    QTemporaryDir FHome;
};

QByteArray ReadFile(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Checks a rendered window: size, not blank, and a tool bar whose shown
// buttons are only the four of the ledger (the four hidden ones would make
// its row of pictures and captions about twice as long).
// `size` is the window's size on screen; by default the designed one.
void CheckWindowPicture(const QString& file, int ppi, QSize size = QSize()) {
    const auto s = [ppi](int size) {
        return size * ppi / 96;
    };
    QImage image;
    ASSERT_TRUE(image.load(file)) << file.toStdString();
    EXPECT_EQ(image.size(), size.isValid() ? size : QSize(s(870), s(500)));

    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 20) << "the picture is blank";

    // The tool bar's band above its bottom edge: where do the dark pixels
    // (captions, pictures) lie?
    const QRgb background = image.pixel(image.width() - 2, s(20));
    int right = -1;
    int darkCount = 0;
    for (int y = 0; y < s(37) - 3; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < qGray(background) - 100) {
                right = std::max(right, x);
                ++darkCount;
            }
    EXPECT_GT(darkCount, s(100)) << "no captions on the tool bar";
    EXPECT_GT(right, s(100));
    EXPECT_LT(right, s(150)) << "hidden tool buttons are shown";

    // The filter bar holds dark text (its labels) as well.
    int filterDark = 0;
    for (int y = s(37) + 2; y < s(74) - 2; ++y)
        for (int x = 0; x < s(64); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++filterDark;
    EXPECT_GT(filterDark, s(30)) << "no label text on the filter bar";
}

} // namespace

TEST_F(HostProgramTest, HelpListsEveryOption) {
    const TRun run = Run({QStringLiteral("--help")});
    EXPECT_EQ(run.ExitCode, 0);
    for (const char* option :
         {"--help", "--screenshot", "--database", "--init-database", "--dump", "--books", "--from",
          "--to", "--kind", "--seed-rows", "--reader-role", "--print", "--export", "--force",
          "--summary", "--chart", "--size", "--sort"})
        EXPECT_TRUE(run.Out.contains(QString::fromLatin1(option))) << option;
    // A description's Chinese text comes out whole, as UTF-8.
    EXPECT_TRUE(run.Out.contains(QStringLiteral("按账套汇总"))) << run.Out.toStdString();
    EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
    EXPECT_FALSE(QFile::exists(SettingsFile()));
}

TEST_F(HostProgramTest, BadCommandLinesGetOneLineAndExitCode2) {
    const QString png = FHome.filePath(QStringLiteral("w.png"));
    const QList<QStringList> cases = {
        {"--bogus"},
        {"-x"},
        {"--screenshot"},
        {"--screenshot", "picture.jpg"},
        {"--screenshot", FHome.filePath("missing/w.png")},
        {"--screenshot", png, "--screenshot", png},
        {"--database", "mysql://server/db"},
        {"--database", "sqlite:"},
        {"--database", "sqlite:" + FHome.path()},
        {"--database", "postgresql://ledger:s3cret@db.example:99999/ledger"},
        {"--database", "postgresql://ledger:s3cret@db.example/ledger?options=-csearch_path%3Dx"},
        {"--database", "postgresql://ledger:s3cret@db.example/ledger?sslmode=maybe"},
        {"--database", "postgresql://ledger:s3cret@db.example/ledger?connect_timeout=0"},
        {"--database", "postgresql://ledger:s3cret@db.example/led/ger"},
        {"--database", "postgresql://ledger:s3cret@db.example/ledger#x"},
        {"--database", "postgres://ledger:s3cret/x@db.example:54x/ledger"},
        {"--database", "postgresql://ledger:s3cret@db.example/ledger", "--seed-rows", "10"},
        {"--init-database"},
        {"--init-database", "postgresql://ledger:s3cret@db.example/ledger", "--dump"},
        {"--init-database", "postgresql://ledger:s3cret@db.example/ledger", "--kind", "1"},
        {"--init-database", "sqlite:a.db", "--database", "sqlite:b.db"},
        {"--init-database", "mysql://ledger:s3cret@db.example/ledger"},
        // The reading role: only when a server is prepared, only a plain name.
        {"--reader-role", "ledger_b"},
        {"--database", "postgresql://ledger:s3cret@db.example/ledger", "--reader-role", "b"},
        {"--init-database", "sqlite:a.db", "--reader-role", "ledger_b"},
        {"--init-database", "postgresql://ledger:s3cret@db.example/ledger", "--reader-role", ""},
        {"--init-database", "postgresql://ledger:s3cret@db.example/ledger", "--reader-role",
         "b\"; DROP ROLE x; --"},
        {"--init-database", "postgresql://ledger:s3cret@db.example/ledger", "--reader-role",
         "1reader"},
        {"--init-database", "postgresql://ledger:s3cret@db.example/ledger", "--reader-role",
         "pg_monitor"},
        {"--init-database", "postgresql://ledger:s3cret@db.example/ledger", "--reader-role",
         QString(64, u'r')},
        {"--database", "mysql://ledger:s3cret@db.example/ledger"},
        {"--books", "x"},
        {"--books", "1,x"},
        {"--books", "1;2"},
        {"--books", ""},
        {"--books", "0"},
        {"--from", "2024-13-01"},
        {"--from", "2024-1-1"},
        {"--to", "yesterday"},
        {"--kind", "3"},
        {"--kind", "all"},
        {"--seed-rows", "0"},
        {"--seed-rows", "many"},
        {"--seed-rows", "100000000000"},
        {"surplus"},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const TRun run = Run(arguments);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
        const QString err = run.Err.trimmed();
        EXPECT_TRUE(err.startsWith(QStringLiteral("lwhost: "))) << err.toStdString();
        EXPECT_FALSE(err.contains(QLatin1Char('\n'))) << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("s3cret"))) << err.toStdString();
        EXPECT_FALSE(QFile::exists(png));
    }
    // Nothing was opened or created for a bad command line.
    EXPECT_FALSE(QFile::exists(FHome.filePath(QStringLiteral("data/lwhost/ledger.sqlite"))));
}

TEST_F(HostProgramTest, BooksTheUserCannotSeeAreABadValue) {
    const TRun run =
        Run({QStringLiteral("--books"), QStringLiteral("1,6"), QStringLiteral("--dump")});
    EXPECT_EQ(run.ExitCode, 2);
    const QString err = run.Err.trimmed();
    EXPECT_TRUE(err.startsWith(QStringLiteral("lwhost: --books:"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("6"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QLatin1Char('\n'))) << err.toStdString();
    EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
}

TEST_F(HostProgramTest, NewSqliteFileIsCreatedAndFilledOnce) {
    const QString file = FHome.filePath(QStringLiteral("new-ledger.db"));
    const QString png = FHome.filePath(QStringLiteral("w.png"));
    const QStringList arguments = {QStringLiteral("--database"), QStringLiteral("sqlite:") + file,
                                   QStringLiteral("--screenshot"), png};
    TRun run = Run(arguments);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(QFile::exists(png));
    EXPECT_FALSE(QFile::exists(FHome.filePath(QStringLiteral("data/lwhost/ledger.sqlite"))))
        << "the default database was created as well";

    const auto ledgerRows = [&file]() {
        qint64 rows = -1;
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("host-check"));
            db.setDatabaseName(file);
            if (db.open()) {
                QSqlQuery query(db);
                if (query.exec(QStringLiteral("SELECT COUNT(*) FROM lw_fxjjthbtz")) && query.next())
                    rows = query.value(0).toLongLong();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("host-check"));
        return rows;
    };
    EXPECT_EQ(ledgerRows(), 6 * (24 + 8));

    // --seed-rows replaces the sample.
    run = Run(QStringList(arguments) << QStringLiteral("--seed-rows") << QStringLiteral("1500"));
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(ledgerRows(), 1500);
    // A second start keeps what is there.
    run = Run(arguments);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(ledgerRows(), 1500);
}

TEST_F(HostProgramTest, InitDatabaseFillsAnSqliteFileOnceAndSaysSo) {
    const QString file = FHome.filePath(QStringLiteral("init.db"));
    const QStringList arguments = {QStringLiteral("--init-database"),
                                   QStringLiteral("sqlite:") + file};
    TRun run = Run(arguments);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(
        run.Out.trimmed(),
        QStringLiteral("lwhost: sqlite:%1: schema and sample written, 192 ledger rows").arg(file));
    run = Run(QStringList(arguments) << QStringLiteral("--seed-rows") << QStringLiteral("700"));
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains(QStringLiteral("schema and sample written, 700 ledger rows")))
        << run.Out.toStdString();
    run = Run(arguments);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains(QStringLiteral("the ledger is in place, 700 ledger rows")))
        << run.Out.toStdString();
    // No window was made: nothing stored its settings.
    EXPECT_FALSE(QFile::exists(SettingsFile()));
}

TEST_F(HostProgramTest, FileThatIsNoDatabaseGetsOneLineAndExitCode1) {
    const QString file = FHome.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("not a database\n").repeated(100));
    }
    const QByteArray before = ReadFile(file);
    const TRun run = Run(
        {QStringLiteral("--database"), QStringLiteral("sqlite:") + file, QStringLiteral("--dump")});
    EXPECT_EQ(run.ExitCode, 1);
    const QString err = run.Err.trimmed();
    EXPECT_TRUE(err.startsWith(QStringLiteral("lwhost: Database "))) << err.toStdString();
    EXPECT_FALSE(err.contains(QLatin1Char('\n'))) << err.toStdString();
    EXPECT_EQ(ReadFile(file), before);
}

// The dump prints the ledger frame's grid: the eight titles, then one line
// per row of the sample, of the kind asked for.
TEST_F(HostProgramTest, DumpPrintsTheGrid) {
    const TRun run = Run({QStringLiteral("--dump"), QStringLiteral("--kind"), QStringLiteral("2")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QStringList lines = WithoutFooter(run.Out.trimmed().split(QLatin1Char('\n')));
    ASSERT_GE(lines.size(), 2) << run.Out.toStdString();
    EXPECT_EQ(lines[0].split(QLatin1Char('\t')),
              (QStringList{"账套", "日期", "类型", "计提前单位净值", "计提基准", "信托份额",
                           "计提比例(%)", "金额"}));
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(QLatin1Char('\t'));
        ASSERT_EQ(cells.size(), 8) << lines[i].toStdString();
        EXPECT_EQ(cells[2], QStringLiteral("回补")) << lines[i].toStdString();
    }
}

TEST_F(HostProgramTest, ScreenshotAt96And144Dpi) {
    for (int ppi : {96, 144}) {
        SCOPED_TRACE(ppi);
        const QString png = FHome.filePath(QStringLiteral("window-%1.png").arg(ppi));
        QProcessEnvironment env = Environment();
        env.insert(QStringLiteral("QT_FONT_DPI"), QString::number(ppi));
        QFile::remove(SettingsFile());
        const TRun run = Run({QStringLiteral("--screenshot"), png}, env);
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        CheckWindowPicture(png, ppi);
        // The window was freed at exit; a script's run stores no settings.
        const QByteArray settings = ReadFile(SettingsFile());
        EXPECT_FALSE(settings.contains("[lwFxjjthbtz]")) << settings.toStdString();
    }
}

// A script's run neither takes a remembered window place nor stores one.
TEST_F(HostProgramTest, AScriptsRunKeepsTheWindowPlaceAsItWas) {
    const QByteArray before("[lwhost]\r\nWindowPlace=10,10,600,400\r\nWindowMaximized=0\r\n");
    QDir().mkpath(QFileInfo(SettingsFile()).absolutePath());
    {
        QFile f(SettingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(before);
    }
    const QString png = FHome.filePath(QStringLiteral("place.png"));
    const TRun run = Run({QStringLiteral("--screenshot"), png});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    QImage image;
    ASSERT_TRUE(image.load(png));
    EXPECT_NE(image.size(), QSize(600, 400)) << "the designed size, not the remembered one";
    EXPECT_EQ(ReadFile(SettingsFile()), before);
}

// On a screen smaller than the window at 144 dots per inch (1305 x 750) the
// window is shrunk to the screen, frame included.
TEST_F(HostProgramTest, WindowLargerThanTheScreenIsShrunkToIt) {
    const QString png = FHome.filePath(QStringLiteral("small-screen.png"));
    QProcessEnvironment env = Environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), OffscreenPlatform(QSize(1280, 720)));
    env.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("144"));
    const TRun run = Run({QStringLiteral("--screenshot"), png}, env);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    QImage image;
    ASSERT_TRUE(image.load(png));
    // At most the screen, less a frame of a few pixels.
    EXPECT_LE(image.width(), 1280);
    EXPECT_GE(image.width(), 1270);
    EXPECT_LE(image.height(), 720);
    EXPECT_GE(image.height(), 710);
    CheckWindowPicture(png, 144, image.size());
}

TEST_F(HostProgramTest, SqliteDatabaseOptionIsAccepted) {
    const QString png = FHome.filePath(QStringLiteral("w.png"));
    const TRun run = Run({QStringLiteral("--database"),
                          QStringLiteral("sqlite:") + FHome.filePath(QStringLiteral("ledger.db")),
                          QStringLiteral("--screenshot"), png});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(QFile::exists(png));
}

// Without a display, or on a platform that shows nothing (offscreen, chosen
// by the caller), a run without a headless option does what a dump does and
// renders the window into the user's data folder: it never waits on a window
// nobody sees.
TEST_F(HostProgramTest, WithoutDisplayRendersOffscreenAndSaysWhere) {
    struct {
        const char* Name;
        bool PlatformSet;
    } cases[] = {{"no display", false}, {"QT_QPA_PLATFORM=offscreen", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QProcessEnvironment env = Environment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        if (c.PlatformSet) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":99"));
        }
        const QString expected = FHome.filePath(QStringLiteral("data/lwhost/lwhost-window.png"));
        QFile::remove(expected);
        const TRun run = Run({}, env, 60000);
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        const QStringList lines = run.Out.trimmed().split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 2) << run.Out.toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("no display"))) << lines[0].toStdString();
        // The grid as --dump prints it: its titles and its footer.
        EXPECT_TRUE(lines.size() > 1 && lines[1].startsWith(QString::fromUtf8("账套\t日期\t")))
            << run.Out.toStdString();
        EXPECT_TRUE(run.Out.contains(QString::fromUtf8("计提合计"))) << run.Out.toStdString();
        EXPECT_TRUE(lines.last().endsWith(expected)) << lines.last().toStdString();
        // The window as it lies on the offscreen platform's own screen, which
        // this test runs on as well: fitted into it with its frame.
        QWidget probe;
        probe.winId();
        const QMargins frame = probe.windowHandle()->frameMargins();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        CheckWindowPicture(expected, 96,
                           QSize(std::min(870, area.width() - frame.left() - frame.right()),
                                 std::min(500, area.height() - frame.top() - frame.bottom())));
    }
}

// What a person chose stays in the settings file whatever scripts run: a
// headless run, a run without a display and a refused run leave the file
// byte for byte as it was.
TEST_F(HostProgramTest, ScriptsAndRefusedRunsLeaveTheRememberedChoice) {
    // The first run makes the sample database and the data folder.
    ASSERT_EQ(Run({QStringLiteral("--dump")}).ExitCode, 0);
    const QByteArray before = "[lwhost]\r\nProgressAfterMs=400\r\n\r\n"
                              "[lwFxjjthbtz]\r\nSelectOption=0\r\nSelectedBooks=2\r\n";
    {
        QFile f(SettingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(before);
    }
    const QString workbook = FHome.filePath(QStringLiteral("ledger.xlsx"));
    const QString png = FHome.filePath(QStringLiteral("w.png"));
    const QString pdf = FHome.filePath(QStringLiteral("w.pdf"));
    const QString chart = FHome.filePath(QStringLiteral("c.png"));
    struct {
        QStringList Arguments;
        int ExitCode;
        bool NoDisplay;
    } runs[] = {
        {{"--dump"}, 0, false},
        {{"--export", workbook, "--books", "1"}, 0, false},
        {{"--screenshot", png, "--books", "1,3"}, 0, false},
        {{"--print", pdf, "--books", "1"}, 0, false},
        {{"--summary", "--books", "1"}, 0, false},
        {{"--chart", chart, "--books", "1"}, 0, false},
        {{"--books", "99"}, 2, false},
        {{"--dump", "--sort", "nosuch"}, 2, false},
        {{"--sort", "nosuch"}, 2, false},
        {{}, 0, true},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.Arguments.join(QLatin1Char(' ')).toStdString());
        QProcessEnvironment env = Environment();
        if (r.NoDisplay)
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                env.remove(QString::fromLatin1(name));
        const TRun run = Run(r.Arguments, env, 60000);
        EXPECT_EQ(run.ExitCode, r.ExitCode) << run.Err.toStdString();
        EXPECT_EQ(ReadFile(SettingsFile()), before);
    }
}
