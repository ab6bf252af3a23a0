#pragma once
// Names of the files the workers keep in the working folder.

namespace vu {

inline constexpr char kJobLogName[] = "freshline.log";
inline constexpr char kErrorLogName[] = "freshline.err";
// The saved version list, also the download of the server version check.
inline constexpr char kVersionListFileName[] = "vlt.tmp";
// The job's records: verified digests, programs already run, transfer positions.
inline constexpr char kFileRecordName[] = "flist.txt";
// The file record's section: each placed entry's name with its digest.
inline constexpr char kFileRecordSection[] = "Files";
inline constexpr char kRunRecordName[] = "installlog.log";
inline constexpr char kRangeRecordName[] = "range.log";
// The patch engine's log of the last job.
inline constexpr char kPatchEngineLogName[] = "vekpatch.log";
// The differential patch stage's diagnostic log, beside the host executable.
inline constexpr char kPatchDiagnosticLogName[] = "vekpatch_log.log";
// The batch file that swaps pending replacements in at load, in the module's folder.
inline constexpr char kReplacementBatchName[] = "update.bat";
// The server's accepted version range, beside the package list.
inline constexpr char kServerVersionFileName[] = "vuver.dat";
// A downloaded file's name in the cache until it is placed.
inline constexpr char kTempExtension[] = ".temp";
// The folder of the package installer and of the differential patch list.
inline constexpr char kPackageFolderName[] = "pkg";

}  // namespace vu
