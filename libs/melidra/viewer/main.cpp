// Melidra: the trace information viewer. It shows the information dialog of the trace
// information library for the one SOR file it is given (the "info" command of the desktop's
// ".sor" files), and OK writes the file. The exit code is the dialog's result: 1 when the file
// was changed, 0 when not, 2 when there was no file name or the library could not be used.
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <string>

#include "app/base/TraceFileNames.h"
#include "host/abi/ModuleApi.h"
#include "platform/DynamicLibrary.h"
#include "platform/ExeDir.h"

namespace {

constexpr int kExitFailed = 2;
constexpr char kLibrary[] = "MelidraD.so";

int Fail(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Melidra"), text, QMessageBox::Ok);
    box.exec();
    return kExitFailed;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    UseCNumericLocale();
    if (argc < 2) return Fail(QStringLiteral("Usage: Melidra FILE.sor"));

    // The library next to the program, whatever the current folder.
    TDynamicLibrary library;
    const std::string name = ExecutableDir() + kLibrary;
    if (!library.Load(name))
        return Fail(QStringLiteral("The trace information library cannot be loaded:\n%1")
                        .arg(QString::fromLocal8Bit(library.LastError().c_str())));
    auto show = reinterpret_cast<TShowMelidraProc>(library.Symbol(kExportShowMelidra));
    if (!show)
        return Fail(QStringLiteral("%1 has no entry point %2.")
                        .arg(QFile::decodeName(name.c_str()), QString::fromLatin1(kExportShowMelidra)));

    const std::string path = argv[1];
    const std::string displayName = FilePartOf(path);
    const int result = show(path.c_str(), displayName.c_str(), 0, 0);
    // Freed while the application object exists, the library lets its form go now (and saves its
    // clipboard).
    library.Free();
    return result;
}
