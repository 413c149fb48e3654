#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace zplat
{
    // A buffered, seekable output stream on a file this process created itself. Unlike the
    // framework's file stream it sees every failed or short write, also the ones of the last
    // flush when it is closed, and reports them through `failed()` and, because an audio writer
    // owns and deletes its stream, through a flag the caller keeps.
    class FileOut : public juce::OutputStream
    {
    public:
        // Takes the open descriptor; `failure` (may be null) is set to true at the first write
        // that fails and must outlive the stream.
        FileOut (int descriptor, size_t bufferBytes, bool* failure);
        ~FileOut() override;

        // Creates the file anew: it must not exist, and a link in its place is not followed.
        // Null when it cannot be created. The file gets the permissions the umask allows.
        static std::unique_ptr<FileOut> createNew (const juce::File& file, size_t bufferBytes = 32768,
                                                   bool* failure = nullptr);

        bool failed() const noexcept { return hasFailed; }

        // Writes what is buffered and waits until the file's data is on the disk (fsync); false,
        // and failed, when either step fails (a file system that cannot sync at all aside).
        bool syncToDisk();

        // Gives the file these permission bits; false when the file system refuses (some
        // cannot keep them), which fails nothing else.
        bool setPermissions (unsigned int mode);

        void flush() override;
        bool setPosition (juce::int64 newPosition) override;
        juce::int64 getPosition() override { return position; }
        bool write (const void* data, size_t numBytes) override;

    private:
        bool flushBuffer();
        bool writeAll (const char* data, size_t numBytes);
        void fail() noexcept;

        int fd = -1;
        juce::HeapBlock<char> buffer;
        size_t bufferSize = 0, used = 0;
        juce::int64 position = 0;
        bool hasFailed = false;
        bool* failureFlag = nullptr;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileOut)
    };

    // Makes a folder that did not exist before (an existing file, folder or link of that name is
    // left alone and reported as such). The parent must exist.
    enum class NewFolder
    {
        created,
        exists,
        failed
    };
    NewFolder createNewFolder (const juce::File& folder);

    // The user's own folder for temporary work files (HOME/.cache/ZavoStudio/tmp), created with
    // access for the user alone (0700). An existing one must be a real folder owned by the user;
    // looser permissions are narrowed. Empty when no such folder can be had.
    juce::File privateTempFolder();

    // A temporary file with an unpredictable name in privateTempFolder(), created exclusively
    // (readable by the user alone), and removed when this object goes, whatever happened.
    class PrivateTempFile
    {
    public:
        PrivateTempFile (const juce::String& prefix, const juce::String& suffix);
        ~PrivateTempFile();

        // False when the file could not be made.
        bool isValid() const noexcept { return path != juce::File(); }
        juce::File file() const { return path; }

        // The stream on the created file; the first call only (null afterwards or when invalid).
        std::unique_ptr<FileOut> takeStream (size_t bufferBytes = 32768, bool* failure = nullptr);

    private:
        juce::File path;
        int fd = -1;

        JUCE_DECLARE_NON_COPYABLE (PrivateTempFile)
    };

    // A folder with an unpredictable name in privateTempFolder() (mkdtemp: created anew, with
    // access for the user alone), removed with everything in it when this object goes, whatever
    // happened; links inside are removed, never followed.
    class PrivateTempFolder
    {
    public:
        explicit PrivateTempFolder (const juce::String& prefix);
        ~PrivateTempFolder();

        // False when the folder could not be made.
        bool isValid() const noexcept { return path != juce::File(); }
        juce::File folder() const { return path; }

    private:
        juce::File path;

        JUCE_DECLARE_NON_COPYABLE (PrivateTempFolder)
    };

    // A new file written in the folder of its destination under a hidden, unpredictable name
    // (".zavostudio-" + 16 hex digits + ".part", created exclusively, with the permissions the
    // umask allows), which becomes the destination only once it is complete: moved there, never
    // over anything of that name. Until then nobody sees a half-written destination, and the
    // file is removed when this object goes.
    // A process killed while writing cannot remove its file, so each new one first removes the
    // stale ones of that folder: files of that name pattern owned by the user that no writer
    // holds (each writer keeps an exclusive lock on its file while it is open) and that have not
    // changed for staleAfterSeconds.
    class PendingFile
    {
    public:
        static constexpr int staleAfterSeconds = 600;

        explicit PendingFile (const juce::File& folder);
        ~PendingFile();

        // False when the file could not be made.
        bool isValid() const noexcept { return path != juce::File(); }
        juce::File file() const { return path; }

        // The stream on the created file; the first call only (null afterwards or when invalid).
        std::unique_ptr<FileOut> takeStream (size_t bufferBytes = 32768, bool* failure = nullptr);

        // Renames the file to destination (in the same folder) when nothing of that name exists,
        // a dangling link included. Close the stream first. On success the file is no longer
        // this object's.
        bool moveTo (const juce::File& destination);

    private:
        juce::File path;
        int fd = -1;

        JUCE_DECLARE_NON_COPYABLE (PendingFile)
    };

    // Removes the stale part files that PendingFile describes from a folder; the number removed.
    int removeStalePartFiles (const juce::File& folder);

    // Waits until the folder's entries (a rename into it, say) are on the disk; false when not.
    bool syncFolder (const juce::File& folder);

    // Renames a file to a name where nothing exists (a dangling link counts as something),
    // atomically where the file system allows it; false, changing nothing, otherwise.
    bool renameWithoutReplacing (const juce::File& from, const juce::File& to);
}
