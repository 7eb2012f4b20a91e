/*
 * Opens one shapefile's .shp, .dbf and .prj for shapelib, either from disk or straight out of a
 * zip archive through replacement I/O hooks. For a zip, open picks a member stem, reads the .prj
 * whole, then points the thread-local t_archive at the archive only around SHPOpenLL and DBFOpenLL
 * so the zipOpen hook can find members; the destructor does the same around the closes. Each
 * hooked file is a ZipMember that tracks the caller's position and the decompressed stream's
 * position: reads go ahead only while the two agree, and seeks move the stream by skipping forward
 * or by rewinding. Messages shapelib reports are kept in a thread-local string that open appends
 * to its failure text.
 */
#include "core/zcta/ShapeFileSet.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <algorithm>
#include <cstring>

namespace vz::zcta {
namespace {

// shapelib's hooks carry no context of their own: the archive a FOpen reads from and the last
// error message are the opening thread's.
thread_local zip_t* t_archive = nullptr;
thread_local QString t_libraryError;

// Replaces rather than appends, so only the latest message survives.
void captureError(const char* message)
{
    t_libraryError = QString::fromLocal8Bit(message).trimmed();
}

/// One zip member as shapelib's file: decompressed forward as it is read. shapelib reads a
/// shapefile front to back, so a seek forward skips by reading; a seek back reopens the member
/// (or seeks, where libzip can: a stored member).
struct ZipMember
{
    zip_t* archive = nullptr;
    zip_uint64_t index = 0;
    zip_file_t* file = nullptr;
    zip_uint64_t size = 0;
    // pos may pass size after a seek beyond the end; stream never does, since zipReposition clamps
    // it to size.
    zip_uint64_t pos = 0;    // where the caller stands
    zip_uint64_t stream = 0; // where the decompressed stream stands (== pos unless beyond the end)
};

ZipMember* member(SAFile file)
{
    return reinterpret_cast<ZipMember*>(file);
}

SAFile zipOpen(const char* name, const char* access)
{
    // Any 'w', 'a' or '+' in the mode means writing, which a zip member cannot do; the open then
    // fails.
    if (!t_archive || std::strpbrk(access, "wa+"))
        return nullptr;
    // Case is ignored, so shapelib asking for "x.shx" finds a member stored as "X.SHX".
    const zip_int64_t index = zip_name_locate(t_archive, name, ZIP_FL_NOCASE);
    if (index < 0)
        return nullptr;
    zip_stat_t st;
    zip_stat_init(&st);
    // The uncompressed size is required: SEEK_END and the clamp in zipReposition both count on it.
    if (zip_stat_index(t_archive, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return nullptr;
    zip_file_t* file = zip_fopen_index(t_archive, zip_uint64_t(index), 0);
    if (!file)
        return nullptr;
    auto* m = new ZipMember{t_archive, zip_uint64_t(index), file, st.size, 0, 0};
    return reinterpret_cast<SAFile>(m);
}

/// Reads up to bytes into p (nullptr: discards them); the count read.
zip_uint64_t zipReadRaw(ZipMember* m, void* p, zip_uint64_t bytes)
{
    // Only used when discarding (p null); real reads go straight into the caller's buffer.
    char scratch[65536];
    zip_uint64_t done = 0;
    while (done < bytes) {
        // Discarding goes in chunks no larger than scratch: skipping 150000 bytes reads 65536,
        // 65536, then 18928.
        const zip_uint64_t want = p ? bytes - done : std::min<zip_uint64_t>(bytes - done, sizeof scratch);
        const zip_int64_t got = zip_fread(m->file, p ? static_cast<char*>(p) + done : scratch, want);
        // Zero or a negative count means the end of the member or an error; the loop stops and
        // done comes out short.
        if (got <= 0)
            break;
        done += zip_uint64_t(got);
    }
    // stream advances by what was actually decompressed, so it stays the true offset in the
    // member.
    m->stream += done;
    return done;
}

bool zipReposition(ZipMember* m, zip_uint64_t target)
{
    // A target past the end leaves stream at size but pos at target: with size 1000, a seek to
    // 1200 gives stream 1000 and pos 1200, so zipRead then returns 0 items, like reading at end of
    // file.
    const zip_uint64_t reachable = std::min(target, m->size);
    if (reachable < m->stream) {
        // zip_fseek succeeds only for members libzip can seek in; otherwise the member is reopened
        // at 0 and read forward to the target.
        if (zip_fseek(m->file, zip_int64_t(reachable), SEEK_SET) == 0) {
            m->stream = reachable;
        } else {
            zip_fclose(m->file);
            m->file = zip_fopen_index(m->archive, m->index, 0);
            m->stream = 0;
            // With the reopen failed, file stays null, so later reads return 0 and seeks -1.
            if (!m->file)
                return false;
        }
    }
    // A short skip means the member ended early or failed to decompress; pos is left where it was.
    if (reachable > m->stream && zipReadRaw(m, nullptr, reachable - m->stream) != reachable - m->stream)
        return false;
    m->pos = target;
    return true;
}

SAOffset zipRead(void* p, SAOffset size, SAOffset count, SAFile file)
{
    ZipMember* m = member(file);
    // pos != stream only after a seek past the end; nothing is read there.
    if (size == 0 || count == 0 || !m->file || m->pos != m->stream)
        return 0;
    const zip_uint64_t got = zipReadRaw(m, p, zip_uint64_t(size) * count);
    m->pos = m->stream;
    // Counts whole items only: 10 bytes read with size 4 returns 2, though pos moves on by all 10.
    return SAOffset(got / size);
}

SAOffset zipWrite(void*, SAOffset, SAOffset, SAFile)
{
    return 0;
}

SAOffset zipSeek(SAFile file, SAOffset offset, int whence)
{
    ZipMember* m = member(file);
    zip_uint64_t target = offset;
    if (whence == SEEK_CUR)
        target = m->pos + offset;
    else if (whence == SEEK_END)
        target = m->size + offset;
    // 0 on success and -1 on failure, as fseek reports.
    return m->file && zipReposition(m, target) ? 0 : SAOffset(-1);
}

SAOffset zipTell(SAFile file)
{
    return SAOffset(member(file)->pos);
}

int zipFlush(SAFile)
{
    return 0;
}

int zipClose(SAFile file)
{
    ZipMember* m = member(file);
    if (m->file)
        zip_fclose(m->file);
    // Frees only the member; the zip archive itself stays owned by the ShapeFileSet.
    delete m;
    return 0;
}

int zipRemove(const char*)
{
    return -1;
}

SAHooks plainHooks()
{
    SAHooks hooks;
    // shapelib's stdio defaults, with only its error reports redirected into t_libraryError.
    SASetupDefaultHooks(&hooks);
    hooks.Error = captureError;
    return hooks;
}

SAHooks zipHooks()
{
    // Every file operation is replaced by its zip form; the error capture is kept.
    SAHooks hooks = plainHooks();
    hooks.FOpen = zipOpen;
    hooks.FRead = zipRead;
    hooks.FWrite = zipWrite;
    hooks.FSeek = zipSeek;
    hooks.FTell = zipTell;
    hooks.FFlush = zipFlush;
    hooks.FClose = zipClose;
    hooks.Remove = zipRemove;
    return hooks;
}

bool isZipFile(const QString& path)
{
    if (path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        return true;
    QFile f(path);
    // Without the extension, the zip local-file-header signature in the first four bytes still
    // marks an archive.
    return f.open(QIODevice::ReadOnly) && f.read(4) == QByteArray("PK\x03\x04", 4);
}

QByteArray readPlainSidecar(const QString& base, const char* ext)
{
    // Only the extension's case varies: "dir/x.prj", then "dir/x.PRJ". No file gives the empty
    // text that means no projection.
    for (const QString& name : {base + QLatin1String(ext), base + QString::fromLatin1(ext).toUpper()}) {
        QFile f(name);
        if (f.open(QIODevice::ReadOnly))
            return f.readAll();
    }
    return {};
}

QByteArray readZipMember(zip_t* archive, const QByteArray& name)
{
    const zip_int64_t index = zip_name_locate(archive, name.constData(), ZIP_FL_NOCASE);
    if (index < 0)
        return {};
    zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!file)
        return {};
    QByteArray text;
    char buffer[4096];
    zip_int64_t got = 0;
    // Stops once the text reaches 1 MiB, so a .prj can hold at most 1 MiB plus one buffer.
    while (text.size() < 1 << 20 && (got = zip_fread(file, buffer, sizeof buffer)) > 0)
        text.append(buffer, qsizetype(got));
    zip_fclose(file);
    return text;
}

} // namespace

struct ShapeFileSet::Archive
{
    // zip_discard closes the read-only archive without writing anything back.
    zip_t* zip = nullptr;
    ~Archive()
    {
        if (zip)
            zip_discard(zip);
    }
};

ShapeFileSet::~ShapeFileSet()
{
    // The members are read through the archive: close them before it.
    zip_t* previous = t_archive;
    if (m_archive)
        t_archive = m_archive->zip;
    if (m_shp)
        SHPClose(m_shp);
    if (m_dbf)
        DBFClose(m_dbf);
    // Restoring the caller's value keeps another set's archive in place on this thread.
    t_archive = previous;
}

QString ShapeFileSet::lastLibraryError()
{
    return t_libraryError;
}

void ShapeFileSet::clearLibraryError()
{
    t_libraryError.clear();
}

Result<std::unique_ptr<ShapeFileSet>> ShapeFileSet::open(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return fail(53, QStringLiteral("File not found: ") + path);
    std::unique_ptr<ShapeFileSet> set(new ShapeFileSet);
    // Cleared first so unreadable only quotes messages from this open.
    clearLibraryError();
    const auto unreadable = [&](const QString& what) {
        QString text = what;
        if (!t_libraryError.isEmpty())
            text += QStringLiteral(" (") + t_libraryError + QLatin1Char(')');
        return fail(31, text);
    };

    QByteArray base;
    SAHooks hooks;
    if (isZipFile(path)) {
        int code = 0;
        zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
        if (!zip) {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            const QString why = QString::fromLocal8Bit(zip_error_strerror(&error));
            zip_error_fini(&error);
            return fail(31, QStringLiteral("The file is not a readable zip archive (") + why + QLatin1Char(')'));
        }
        set->m_archive = std::make_unique<Archive>();
        set->m_archive->zip = zip;
        const zip_int64_t entries = zip_get_num_entries(zip, 0);
        QByteArray first;
        // Takes the first .shp whose stem contains "zcta" in any case ("tl_2020_us_zcta520"), else
        // the first .shp met; a stem keeps any folder prefix of its member name.
        for (zip_int64_t i = 0; i < entries; ++i) {
            const char* name = zip_get_name(zip, zip_uint64_t(i), 0);
            const QByteArray n = name ? QByteArray(name) : QByteArray();
            if (!n.toLower().endsWith(".shp"))
                continue;
            const QByteArray stem = n.left(n.size() - 4);
            if (first.isEmpty())
                first = stem;
            if (stem.toLower().contains("zcta")) {
                base = stem;
                break;
            }
        }
        if (base.isEmpty())
            base = first;
        if (base.isEmpty())
            return fail(31, QStringLiteral("The zip archive holds no shapefile (.shp)"));
        // Read directly rather than through shapelib, so t_archive need not be set yet.
        set->m_prj = readZipMember(zip, base + ".prj");
        hooks = zipHooks();
    } else {
        // completeBaseName drops only the last suffix, so "dir/x.dbf" or "dir/x.shp" both give the
        // stem "dir/x".
        const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
        base = QFile::encodeName(stem);
        set->m_prj = readPlainSidecar(stem, ".prj");
        hooks = plainHooks();
    }

    zip_t* previous = t_archive;
    // Set only for the two open calls, during which shapelib opens the .shp, its .shx and the .dbf
    // through the hooks.
    t_archive = set->m_archive ? set->m_archive->zip : nullptr;
    set->m_shp = SHPOpenLL((base + ".shp").constData(), "rb", &hooks);
    // The .dbf is only tried once the .shp opened, so the two failures below are told apart.
    set->m_dbf = set->m_shp ? DBFOpenLL((base + ".dbf").constData(), "rb", &hooks) : nullptr;
    // Restored before either failure return, leaving no dangling archive pointer on the thread.
    t_archive = previous;
    if (!set->m_shp)
        return unreadable(QStringLiteral("The shapefile (.shp with its .shx index) cannot be read"));
    if (!set->m_dbf)
        return unreadable(QStringLiteral("The shapefile's attribute table (.dbf) cannot be read"));
    return set;
}

} // namespace vz::zcta
