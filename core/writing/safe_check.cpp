/*
 * Builds the Pascal text of a start-up check as two parts: declarations and routines, and
 * statements for the main block. The constant lines are copied as they stand, while the share's
 * path and the program names are put into the rest. In the generated program one global record,
 * PelimarCheck, carries all state between the looking thread, the two access routines and the main
 * block. The main block compares file times, finds out whether the program can be replaced, asks
 * the user, and then starts the update program. The lines begin with {*}, the mark by which a
 * later run finds and removes them.
 */
#include "safe_check.h"

#include "pascal_text.h"

namespace pelimar {

namespace {

// Declared by the check itself: program-level names win over every unit, and read the same on
// every compiler. Handles are Pointers, which have a handle's size on 32- and 64-bit targets.
constexpr std::string_view kDeclarations[] = {
    "{*}VAR",
    "{*}  PelimarCheck : record",
    "{*}    Thread, Look, Token, Impersonation, Probe : Pointer;",
    "{*}    ThreadId, Virtualised, Size, PrivilegesSize, Granted : Cardinal;",
    "{*}    Answered, Writable, Quoted : Boolean;",
    "{*}    Done, Status : LongBool;",
    "{*}    Found : packed record",
    "{*}      Attributes : Cardinal;",
    "{*}      Created, Accessed, Written : array[0..1] of Cardinal;",
    "{*}      SizeHigh, SizeLow, Reserved0, Reserved1 : Cardinal;",
    "{*}      Name : array[0..259] of WideChar;",
    "{*}      AlternateName : array[0..13] of WideChar;",
    "{*}    end;",
    "{*}    Local : array[0..1] of Cardinal;",
    "{*}    Mapping : array[0..3] of Cardinal;",
    "{*}    Privileges : array[0..63] of Cardinal;",
    "{*}    Security : array[0..1023] of Cardinal;",
    "{*}    Path, Folder, Update, Rest, Command : WideString;",
    "{*}    Next : PWideChar;",
    "{*}    Handle : Int64;",
    "{*}    Info : TStartupInfo;",
    "{*}    Process : TProcessInformation;",
    "{*}    case Integer of",
    "{*}      0 : (Age : Integer);",
    "{*}      1 : (AgeTime, AgeDate : Word);",
    "{*}  end;",
    "{*}function PelimarFindFirstFileW(FileName : PWideChar; var FindData) : Pointer; stdcall; external 'kernel32.dll' name 'FindFirstFileW';",
    "{*}function PelimarFindClose(FindFile : Pointer) : LongBool; stdcall; external 'kernel32.dll' name 'FindClose';",
    "{*}function PelimarFileTimeToLocalFileTime(const FileTime; var LocalFileTime) : LongBool; stdcall; external 'kernel32.dll' name 'FileTimeToLocalFileTime';",
    "{*}function PelimarFileTimeToDosDateTime(const FileTime; var FatDate, FatTime : Word) : LongBool; stdcall; external 'kernel32.dll' name 'FileTimeToDosDateTime';",
    "{*}function PelimarCreateThread(Security, StackSize, StartAddress, Parameter : Pointer; Flags : Cardinal; var ThreadId : Cardinal) : Pointer; stdcall; external 'kernel32.dll' name 'CreateThread';",
    "{*}function PelimarWaitForSingleObject(Handle : Pointer; Milliseconds : Cardinal) : Cardinal; stdcall; external 'kernel32.dll' name 'WaitForSingleObject';",
    "{*}function PelimarCloseHandle(Handle : Pointer) : LongBool; stdcall; external 'kernel32.dll' name 'CloseHandle';",
    "{*}function PelimarGetCurrentProcess : Pointer; stdcall; external 'kernel32.dll' name 'GetCurrentProcess';",
    "{*}function PelimarGetCurrentProcessId : Cardinal; stdcall; external 'kernel32.dll' name 'GetCurrentProcessId';",
    "{*}function PelimarCreateFileW(FileName : PWideChar; Access, Share : Cardinal; Security : Pointer; Disposition, Flags : Cardinal; Template : Pointer) : Pointer; stdcall; external 'kernel32.dll' name 'CreateFileW';",
    "{*}function PelimarDuplicateHandle(SourceProcess, Source, TargetProcess : Pointer; var Target; Access : Cardinal; Inherit : LongBool; Options : Cardinal) : LongBool; stdcall; external 'kernel32.dll' name 'DuplicateHandle';",
    "{*}function PelimarGetCommandLineW : PWideChar; stdcall; external 'kernel32.dll' name 'GetCommandLineW';",
    "{*}function PelimarCreateProcessW(ApplicationName, CommandLine : PWideChar; ProcessSecurity, ThreadSecurity : Pointer; InheritHandles : LongBool; Flags : Cardinal; Environment : Pointer; CurrentDirectory : PWideChar; const StartupInfo; var ProcessInformation) : LongBool; stdcall; external 'kernel32.dll' name 'CreateProcessW';",
    "{*}function PelimarOpenProcessToken(Process : Pointer; Access : Cardinal; var Token : Pointer) : LongBool; stdcall; external 'advapi32.dll' name 'OpenProcessToken';",
    "{*}function PelimarGetTokenInformation(Token : Pointer; InformationClass : Cardinal; var Information; Size : Cardinal; var ReturnSize : Cardinal) : LongBool; stdcall; external 'advapi32.dll' name 'GetTokenInformation';",
    "{*}function PelimarDuplicateToken(Token : Pointer; Level : Cardinal; var Duplicate : Pointer) : LongBool; stdcall; external 'advapi32.dll' name 'DuplicateToken';",
    "{*}function PelimarGetFileSecurityW(FileName : PWideChar; Requested : Cardinal; var Descriptor; Size : Cardinal; var Needed : Cardinal) : LongBool; stdcall; external 'advapi32.dll' name 'GetFileSecurityW';",
    "{*}function PelimarAccessCheck(var Descriptor; Token : Pointer; Desired : Cardinal; const Mapping; var Privileges; var PrivilegesSize, Granted : Cardinal; var Status : LongBool) : LongBool; stdcall; external 'advapi32.dll' name 'AccessCheck';",
};

// The look at the share, on its own thread: Win32 calls only, on a literal and a global record,
// so that it allocates nothing and never needs the runtime, however late it wakes.
std::string LookAtShare(const std::string& netExe) {
    // The generated thread routine reports only through the record: Found receives the file's
    // details and Look the search handle. Closing that handle does not reset Look, so any value
    // but Pointer(-1) still tells the main block that the file was found. Done just takes a result
    // that is not read.
    const std::string crlf(kLineEnd);
    return std::string(kSafeCheckLookLine) + crlf +
           "{*}begin" + crlf +
           "{*}  PelimarCheck.Look := PelimarFindFirstFileW('" + netExe + "',PelimarCheck.Found);" + crlf +
           "{*}  IF PelimarCheck.Look <> Pointer(-1) THEN" + crlf +
           "{*}    PelimarCheck.Done := PelimarFindClose(PelimarCheck.Look);" + crlf +
           "{*}  Result := 0;" + crlf +
           "{*}end;" + crlf;
}

// Whether a file opens with the access asked for: the probe of what the update program will be
// able to do, made where the program is not virtualised and so sees what the update program sees.
constexpr std::string_view kOpens[] = {
    "{*}function PelimarOpens(const FileName : WideString; Access, Disposition, Flags : Cardinal) : Boolean;",
    "{*}begin",
    "{*}  PelimarCheck.Probe := PelimarCreateFileW(PWideChar(FileName),Access,7,nil,Disposition,Flags,nil);",
    "{*}  Result := PelimarCheck.Probe <> Pointer(-1);",
    "{*}  IF Result THEN",
    "{*}    PelimarCheck.Done := PelimarCloseHandle(PelimarCheck.Probe);",
    "{*}end;",
};

// Whether a file's security grants the user's own token an access: what a virtualised
// program's probe cannot tell, as its writes to Program Files go to the VirtualStore.
constexpr std::string_view kGrants[] = {
    "{*}function PelimarGrants(const FileName : WideString; Access : Cardinal) : Boolean;",
    "{*}begin",
    "{*}  Result := False;",
    "{*}  IF PelimarGetFileSecurityW(PWideChar(FileName),7,PelimarCheck.Security,SizeOf(PelimarCheck.Security),PelimarCheck.Size) THEN",
    "{*}    Begin",
    "{*}      PelimarCheck.PrivilegesSize := SizeOf(PelimarCheck.Privileges);",
    "{*}      IF PelimarAccessCheck(PelimarCheck.Security,PelimarCheck.Impersonation,Access,PelimarCheck.Mapping,",
    "{*}                            PelimarCheck.Privileges,PelimarCheck.PrivilegesSize,PelimarCheck.Granted,PelimarCheck.Status) THEN",
    "{*}        Result := PelimarCheck.Status;",
    "{*}    End;",
    "{*}end;",
};

// Nested IFs and operands that are safe to evaluate whole, so that {$B+} changes nothing. The
// folder is named "<folder>\." so that it opens as a folder name without its trailing backslash.
std::string MainBlockCheck(const std::string& net, const std::string& exe, const std::string& upd) {
    // The early steps are guards that leave Answered or Writable False, and the question is then
    // not asked. Both start False because Delphi zeroes global variables. Found is read only after
    // the wait returns 0: after a timeout of 2000 milliseconds the thread may still be writing to
    // it. Closing the thread's handle does not stop the thread, so the record it uses has to stay
    // global. A token that cannot be opened also leaves Writable False, whereas a failed
    // virtualisation query counts as not virtualised and leads to the probe by opening files.
    const std::string lines[] = {
        "{*}  PelimarCheck.Look := Pointer(-1);",
        "{*}  PelimarCheck.Thread := PelimarCreateThread(nil,nil,@PelimarLookAtShare,nil,0,PelimarCheck.ThreadId);",
        "{*}  IF PelimarCheck.Thread <> nil THEN",
        "{*}    Begin",
        "{*}      IF PelimarWaitForSingleObject(PelimarCheck.Thread,2000) = 0 THEN",
        "{*}        IF PelimarCheck.Look <> Pointer(-1) THEN",
        "{*}          IF (PelimarCheck.Found.Attributes AND 16) = 0 THEN",
        "{*}            IF PelimarFileTimeToLocalFileTime(PelimarCheck.Found.Written,PelimarCheck.Local) THEN",
        "{*}              PelimarCheck.Answered := PelimarFileTimeToDosDateTime(PelimarCheck.Local,PelimarCheck.AgeDate,PelimarCheck.AgeTime);",
        "{*}      PelimarCheck.Done := PelimarCloseHandle(PelimarCheck.Thread);",
        "{*}    End;",
        "{*}  IF PelimarCheck.Answered THEN",
        "{*}    IF PelimarCheck.Age > FileAge(ParamStr(0)) THEN",
        "{*}      Begin",
        "{*}        PelimarCheck.Path := ParamStr(0);",
        "{*}        PelimarCheck.Folder := ExtractFilePath(ParamStr(0))+'.';",
        "{*}        IF PelimarOpenProcessToken(PelimarGetCurrentProcess,10,PelimarCheck.Token) THEN",
        "{*}          Begin",
        "{*}            IF NOT PelimarGetTokenInformation(PelimarCheck.Token,24,PelimarCheck.Virtualised,4,PelimarCheck.Size) THEN",
        "{*}              PelimarCheck.Virtualised := 0;",
        "{*}            IF PelimarCheck.Virtualised = 0 THEN",
        "{*}              PelimarCheck.Writable := PelimarOpens(PelimarCheck.Path+'.'+IntToStr(PelimarGetCurrentProcessId)+'.pelimar-probe',$40000000,1,$04000100)",
        "{*}                                       AND (PelimarOpens(PelimarCheck.Path,$10000,3,0) OR PelimarOpens(PelimarCheck.Folder,$40,3,$02000000))",
        "{*}            ELSE IF PelimarDuplicateToken(PelimarCheck.Token,2,PelimarCheck.Impersonation) THEN",
        "{*}              Begin",
        "{*}                PelimarCheck.Mapping[0] := $120089;",
        "{*}                PelimarCheck.Mapping[1] := $120116;",
        "{*}                PelimarCheck.Mapping[2] := $1200A0;",
        "{*}                PelimarCheck.Mapping[3] := $1F01FF;",
        "{*}                PelimarCheck.Writable := PelimarGrants(PelimarCheck.Folder,2)",
        "{*}                                         AND (PelimarGrants(PelimarCheck.Path,$10000) OR PelimarGrants(PelimarCheck.Folder,$40));",
        "{*}                PelimarCheck.Done := PelimarCloseHandle(PelimarCheck.Impersonation);",
        "{*}              End;",
        "{*}            PelimarCheck.Done := PelimarCloseHandle(PelimarCheck.Token);",
        "{*}          End;",
        "{*}        IF PelimarCheck.Writable THEN",
        "{*}          IF Application.MessageBox('Would you like the new version of " + exe + "?',",
        "{*}                                    'Upgrade Time!',1) = 1 THEN",
        "{*}            Begin",
        "{*}              IF FileAge('" + net + upd + ".exe') >",
        "{*}                  FileAge(ExtractFilePath(ParamStr(0))+'" + upd + ".exe') THEN",
        "{*}                CopyFile('" + net + upd + ".exe',PChar(ExtractFilePath(ParamStr(0))+'" + upd + ".exe'),False);",
        "{*}              PelimarCheck.Update := ExtractFilePath(ParamStr(0))+'" + upd + ".exe';",
        "{*}              PelimarCheck.Next := PelimarGetCommandLineW;",
        "{*}              WHILE (PelimarCheck.Next^ <> #0) AND (PelimarCheck.Next^ <= ' ') DO",
        "{*}                Inc(PelimarCheck.Next);",
        "{*}              WHILE (PelimarCheck.Next^ <> #0) AND ((PelimarCheck.Next^ > ' ') OR PelimarCheck.Quoted) DO",
        "{*}                Begin",
        "{*}                  IF PelimarCheck.Next^ = '\"' THEN",
        "{*}                    PelimarCheck.Quoted := NOT PelimarCheck.Quoted;",
        "{*}                  Inc(PelimarCheck.Next);",
        "{*}                End;",
        "{*}              PelimarCheck.Rest := PelimarCheck.Next;",
        "{*}              IF PelimarCheck.Next^ <> #0 THEN",
        "{*}                IF PelimarCheck.Next^ <> ' ' THEN",
        "{*}                  PelimarCheck.Rest := ' '+PelimarCheck.Rest;",
        "{*}              PelimarCheck.Command := '\"'+PelimarCheck.Update+'\"'+PelimarCheck.Rest;",
        "{*}              IF PelimarDuplicateHandle(PelimarGetCurrentProcess,PelimarGetCurrentProcess,PelimarGetCurrentProcess,",
        "{*}                                        PelimarCheck.Handle,$00100000,True,0) THEN",
        "{*}                PelimarCheck.Command := '\"'+PelimarCheck.Update+'\" /PELIMAR-WAIT='+IntToStr(PelimarCheck.Handle)+PelimarCheck.Rest;",
        "{*}              FillChar(PelimarCheck.Info,SizeOf(PelimarCheck.Info),0);",
        "{*}              PelimarCheck.Info.CB := SizeOf(PelimarCheck.Info);",
        "{*}              IF PelimarCreateProcessW(PWideChar(PelimarCheck.Update),PWideChar(PelimarCheck.Command),nil,nil,True,",
        "{*}                                       DETACHED_PROCESS,nil,nil,PelimarCheck.Info,PelimarCheck.Process) THEN",
        "{*}                Exit",
        "{*}              ELSE",
        "{*}                Begin",
        "{*}                  messagebeep(0);",
        "{*}                  Application.MessageBox('Unable to copy the file.  Please do it manually.','Copy Error!',1);",
        "{*}                  Exit;",
        "{*}                End;",
        "{*}            End;",
        "{*}      End;",
    };
    // In the lines above, the update program is copied from the share only when the share's copy
    // is newer. FileAge gives -1 for a file that does not exist, so a missing local copy is
    // fetched too. Exit then ends the program whether or not the update program started, which is
    // what lets its file be replaced. The update program gets an inheritable handle to this
    // process, which needs both True in DuplicateHandle and True for InheritHandles in
    // CreateProcess. If the duplication fails, the command without /PELIMAR-WAIT, built just
    // before, is the one used.
    std::string text;
    // The inner += returns text itself, so the line end is appended to the same string.
    for (const std::string& line : lines) (text += line) += kLineEnd;
    return text;
}

}  // namespace

// The order of the declarations matters, as Pascal wants a name declared before it is used: the
// record and the external functions come first, then the three routines that use them. The main
// block refers to all of these, so the two texts only compile when both are inserted into the same
// project. The first declaration line has to stay {*}VAR, because the rewriter recognises a
// leftover insertion without its header by it.
SafeCheckText SafeCheck(const JobFields& fields) {
    const std::string net = InLiteral(fields.NetDir);
    // Used whole, both in the share's path and in the question to the user, so the value has to
    // bring its extension.
    const std::string exe = InLiteral(fields.ExeName);
    // Unlike the program's name this one is used without an extension: the generated lines add
    // .exe to it, on the share and beside the program alike.
    const std::string upd = InLiteral(fields.UpdateName);
    SafeCheckText text;
    // The record ends in a variant part that lays AgeTime and AgeDate over Age. On a little-endian
    // machine the date is the high word, so Age has the form FileAge returns and can be compared
    // as one number. For 6 May 2024, 10:00, the date word is $58A6 and the time word $5000, which
    // makes Age $58A65000; a day later it is $58A75000 and thus greater. The file time is turned
    // into local time first because FileAge works in local time as well.
    for (std::string_view line : kDeclarations) (text.declarations += line) += kLineEnd;
    // The only routine that is built and not constant, as it holds the full path as a literal. It
    // is a plain stdcall function with one pointer parameter, the form CreateThread calls.
    text.declarations += LookAtShare(net + exe);
    // PelimarOpens closes what it opened at once and only reports whether that worked. The main
    // block uses it to create a file beside the program, then to open the program itself or,
    // failing that, its folder. The probe's name holds the process id, as in
    // a.exe.4242.pelimar-probe, so two copies running on one machine do not meet on the same name.
    for (std::string_view line : kOpens) (text.declarations += line) += kLineEnd;
    // PelimarGrants needs Impersonation and Mapping filled in before it is called, as the main
    // block does. PrivilegesSize is set again on each call because AccessCheck may change it. The
    // security descriptor has to fit in 1024 Cardinals, 4096 bytes; a larger one makes the first
    // call fail and the answer False. AccessCheck reports its own success apart from the verdict,
    // so Status counts only when the call itself worked.
    for (std::string_view line : kGrants) (text.declarations += line) += kLineEnd;
    // To pass the arguments on, the check steps over the program's own name in the command line,
    // where blanks inside quotes do not end it. From "C:\My App\a.exe" /x it keeps the rest, a
    // blank and /x, and puts that behind the update program's quoted path and the wait option.
    // When the name ends at another character, such as a tab, a blank is added in front. Handle is
    // an Int64 of which a 32-bit target fills only the low half; the high half is right because
    // the record starts as zeros.
    text.check = MainBlockCheck(net, exe, upd);
    return text;
}

}  // namespace pelimar
