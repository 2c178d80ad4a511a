unit Winapi.Windows;

{ Stands in for the scoped name of the Windows unit (Delphi XE2 and later) in the
  proof programs: it passes on what the generated code uses to Free Pascal's
  Windows unit. CopyFile takes Unicode text and calls CopyFileW, as Delphi's
  does: a literal of a source with a UTF-8 byte-order mark reaches Windows as
  the text it spells, one of a source without the mark as its bytes read in the
  ANSI code page. }

interface

uses
  Windows;

type
  BOOL = Windows.BOOL;
  DWORD = Windows.DWORD;
  UINT = Windows.UINT;
  THandle = Windows.THandle;
  TStartupInfo = Windows.TStartupInfo;
  TProcessInformation = Windows.TProcessInformation;

const
  DETACHED_PROCESS = Windows.DETACHED_PROCESS;
  MB_OK = Windows.MB_OK;
  MB_TYPEMASK = Windows.MB_TYPEMASK;
  IDOK = Windows.IDOK;
  IDCANCEL = Windows.IDCANCEL;
  ERROR_ACCESS_DENIED = Windows.ERROR_ACCESS_DENIED;
  ERROR_SHARING_VIOLATION = Windows.ERROR_SHARING_VIOLATION;
  ERROR_LOCK_VIOLATION = Windows.ERROR_LOCK_VIOLATION;
  FILE_ATTRIBUTE_READONLY = Windows.FILE_ATTRIBUTE_READONLY;

function CopyFile(const ExistingName, NewName: UnicodeString; FailIfExists: BOOL): BOOL;
function MoveFile(ExistingName, NewName: PChar): BOOL;
function DeleteFile(FileName: PChar): BOOL;
function GetFileAttributes(FileName: PChar): DWORD;
function SetFileAttributes(FileName: PChar; Attributes: DWORD): BOOL;
function CreateProcess(ApplicationName, CommandLine: PChar; ProcessAttributes, ThreadAttributes: Pointer;
  InheritHandles: BOOL; CreationFlags: DWORD; Environment: Pointer; CurrentDirectory: PChar;
  const StartupInfo: TStartupInfo; var ProcessInformation: TProcessInformation): BOOL;
function MessageBeep(BeepType: UINT): BOOL;
function GetLastError: DWORD;
procedure Sleep(Milliseconds: DWORD);

{ What the safe update program uses besides, declared as Delphi XE2 declares it;
  its text is PChar, which is Free Pascal's ANSI text here and Unicode in XE2. }
function GetCommandLine: PChar;
function WaitForSingleObject(hHandle: THandle; dwMilliseconds: DWORD): DWORD;
function CloseHandle(hObject: THandle): BOOL;

{ The safe check declares every Win32 function it calls itself, as external
  routines under names of its own, with handles as Pointer: nothing of it is
  needed here. From this unit it uses only TStartupInfo, TProcessInformation,
  DETACHED_PROCESS, CopyFile and MessageBeep, as the default check does. }

implementation

function CopyFile(const ExistingName, NewName: UnicodeString; FailIfExists: BOOL): BOOL;
begin
  Result := Windows.CopyFileW(PWideChar(ExistingName), PWideChar(NewName), FailIfExists);
end;

function MoveFile(ExistingName, NewName: PChar): BOOL;
begin
  Result := Windows.MoveFileA(ExistingName, NewName);
end;

function DeleteFile(FileName: PChar): BOOL;
begin
  Result := Windows.DeleteFileA(FileName);
end;

function GetFileAttributes(FileName: PChar): DWORD;
begin
  Result := Windows.GetFileAttributesA(FileName);
end;

function SetFileAttributes(FileName: PChar; Attributes: DWORD): BOOL;
begin
  Result := Windows.SetFileAttributesA(FileName, Attributes);
end;

function CreateProcess(ApplicationName, CommandLine: PChar; ProcessAttributes, ThreadAttributes: Pointer;
  InheritHandles: BOOL; CreationFlags: DWORD; Environment: Pointer; CurrentDirectory: PChar;
  const StartupInfo: TStartupInfo; var ProcessInformation: TProcessInformation): BOOL;
begin
  Result := Windows.CreateProcessA(ApplicationName, CommandLine, ProcessAttributes, ThreadAttributes,
    InheritHandles, CreationFlags, Environment, CurrentDirectory, StartupInfo, ProcessInformation);
end;

function MessageBeep(BeepType: UINT): BOOL;
begin
  Result := Windows.MessageBeep(BeepType);
end;

function GetLastError: DWORD;
begin
  Result := Windows.GetLastError;
end;

procedure Sleep(Milliseconds: DWORD);
begin
  Windows.Sleep(Milliseconds);
end;

function GetCommandLine: PChar;
begin
  Result := Windows.GetCommandLineA;
end;

function WaitForSingleObject(hHandle: THandle; dwMilliseconds: DWORD): DWORD;
begin
  Result := Windows.WaitForSingleObject(hHandle, dwMilliseconds);
end;

function CloseHandle(hObject: THandle): BOOL;
begin
  Result := Windows.CloseHandle(hObject);
end;

end.
