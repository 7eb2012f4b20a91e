// vellzip-mapserver: answers the TIGER map window's map requests from the local data.

#include "core/app/AppFolder.h"
#include "core/mapserver/BaseMap.h"
#include "core/mapserver/MapServer.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// Exit codes as the help text states them: 0 after SIGTERM or SIGINT, 2 for bad usage, 3 for
// unusable input. An unparsable --bind address also gives 3, not 2.
enum Exit { ExitOk = 0, ExitUsage = 2, ExitFailure = 3 };

// Ends of a socket pair used as a self-pipe. onSignal writes into [1] and the notifier watches
// [0]. Both stay -1 until socketpair succeeds, and the handlers are installed only after that, so
// onSignal never writes to -1.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // The byte's value is never read; only the fact that the read end became readable matters.
    const char byte = 1;
    // Only async-signal-safe work here: the event loop reads the byte and quits.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

/// Qt's complaint that a session has no runtime folder concerns windows this server never opens;
/// it would make a second stderr line where a failure promises one.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Only warnings whose text begins with "QStandardPaths:" are dropped. Every other message is
    // formatted by qFormatLogMessage and printed as one line on stderr.
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths:")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// Prints one prefixed line on stderr and hands back the code, so each error path in main can end
// with a single return failWith(...).
int failWith(const QString& text, int code)
{
    std::fprintf(stderr, "vellzip-mapserver: %s\n", qPrintable(text));
    return code;
}

} // namespace

int main(int argc, char* argv[])
{
    // With SIGPIPE ignored, writing to a client that has already closed its connection returns an
    // error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Text is drawn through Qt's font engine, which needs a GUI application; it never shows a
    // window, so it runs on the offscreen platform whatever the session offers.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The handler is installed before the application object exists, so warnings raised while the
    // platform is set up are filtered too.
    qInstallMessageHandler(quietMessages);
    // Constructed after QT_QPA_PLATFORM is set, because the platform plugin is chosen during
    // construction.
    QGuiApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vellzip-mapserver"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELLZIP_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Draws street maps around US ZIP codes from the local data and answers the TIGER map\n"
        "window's requests (HTTP/1.0 POST /cgi-bin/mapgen) with GIF87a images.\n\n"
        "Exit codes: 0 stopped by SIGTERM or SIGINT, 2 bad usage, 3 port or data unusable."));
    parser.addHelpOption();
    parser.addVersionOption();
    // --bind defaults to 127.0.0.1. --port has no default and is rejected below when absent. An
    // empty --data falls back to the default data folder.
    parser.addOptions({
        {QStringLiteral("bind"), QStringLiteral("Listen on <addr> (default 127.0.0.1)."), QStringLiteral("addr"),
         QStringLiteral("127.0.0.1")},
        {QStringLiteral("port"), QStringLiteral("Listen on TCP port <n> (0: any free port)."), QStringLiteral("n")},
        {QStringLiteral("data"),
         QStringLiteral("Folder holding vellZipMaster.db and vellZipGeography.db (default: the default data)."),
         QStringLiteral("folder")},
    });
    // parse() is used rather than process(), so bad options exit with ExitUsage through failWith.
    // Help and version are handled by hand and exit 0.
    if (!parser.parse(QCoreApplication::arguments()))
        return failWith(parser.errorText(), ExitUsage);
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return ExitOk;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("vellzip-mapserver %s\n", VELLZIP_VERSION);
        return ExitOk;
    }
    if (!parser.positionalArguments().isEmpty())
        return failWith(QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first()), ExitUsage);
    if (!parser.isSet(QStringLiteral("port")))
        return failWith(QStringLiteral("--port is required"), ExitUsage);
    bool ok = false;
    // toUInt fails on "-1" or "abc". "70000" converts but is caught by the range check. "0" passes
    // and leaves the choice of port to the system.
    const uint port = parser.value(QStringLiteral("port")).toUInt(&ok);
    if (!ok || port > 65535)
        return failWith(QStringLiteral("--port must be a number from 0 to 65535"), ExitUsage);
    const QString bind = parser.value(QStringLiteral("bind"));
    // Only numeric addresses parse; a host name such as "localhost" gives a null address.
    const QHostAddress address(bind);
    if (address.isNull())
        return failWith(QStringLiteral("cannot listen on %1: not an IP address").arg(bind), ExitFailure);

    QString folder = parser.value(QStringLiteral("data"));
    if (folder.isEmpty())
        folder = vz::app::Locations::fromEnvironment(QProcessEnvironment::systemEnvironment()).defaultDataFolder;
    const QDir dir(folder);
    const QString master = dir.absoluteFilePath(QStringLiteral("vellZipMaster.db"));
    const QString geography = dir.absoluteFilePath(QStringLiteral("vellZipGeography.db"));
    auto map = vz::mapserver::BaseMap::load(master, geography);
    if (!map)
        return failWith(QStringLiteral("cannot open the data: %1").arg(map.error().description), ExitFailure);

    vz::mapserver::MapServer server(*map);
    if (!server.listen(address, static_cast<quint16>(port)))
        return failWith(QStringLiteral("cannot listen on %1:%2: %3").arg(bind).arg(port).arg(server.errorString()),
                        ExitFailure);

    // Created only after listen succeeded, so a port or data failure leaves no descriptors to
    // clean up. SOCK_CLOEXEC keeps both ends out of any child process.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return failWith(QStringLiteral("cannot set up signal handling"), ExitFailure);
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    // quit() runs from the event loop, outside signal context, so the shutdown happens in ordinary
    // code.
    QObject::connect(&notifier, &QSocketNotifier::activated, &application, [] { QCoreApplication::quit(); });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls interrupted by the signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    // Prints the address and port actually bound, which is how a caller learns the port chosen for
    // --port 0. The flush matters because stdout to a pipe is block-buffered.
    std::printf("listening on %s:%u\n", qPrintable(server.serverAddress().toString()),
                static_cast<unsigned>(server.serverPort()));
    std::fflush(stdout);
    QCoreApplication::exec();
    // Reached only after quit(); the listening socket is closed before main returns ExitOk.
    server.close();
    return ExitOk;
}
