{created 15.12.2026 10:30:00 by Pelimar}
program Update;

uses
  Vcl.Forms,
  System.SysUtils,
  Winapi.Windows;

{ Fetches the new program beside the old one and swaps the two by renaming:
  a copy that fails half way leaves the user's program as it was, and an
  update cut off between the two renames is undone at the next start.
  The program's check starts it as
    "<this program>" /PELIMAR-WAIT=<handle of the program> <its arguments>
  so that it waits for the program to end and starts the new copy with the
  program's arguments; started without them it updates all the same. }

{ An AND below stops at its first False. }
{$B-}

Var
  Source  : String;
  Fn      : String;
  NewCopy : String;
  OldCopy : String;
  Arguments : String;
  TSI : TStartupInfo;
  TPI : TProcessInformation;

{$R *.RES}

{ The size of a file, or -1 when it cannot be found. }
Function FileBytes(Const Name : String) : Int64;
Var
  SR : TSearchRec;
Begin
  Result := -1;
  IF FindFirst(Name,faAnyFile,SR) = 0 THEN
    Begin
      Result := SR.Size;
      System.SysUtils.FindClose(SR);
    End;
End;

{ Takes the read-only attribute off a file, which CopyFile brings along from a
  read-only program on the server: such a file can be neither replaced nor deleted. }
Procedure MakeWritable(Const Name : String);
Var
  Attributes : DWORD;
Begin
  Attributes := GetFileAttributes(PChar(Name));
  IF (Attributes <> $FFFFFFFF) AND ((Attributes AND FILE_ATTRIBUTE_READONLY) <> 0) THEN
    SetFileAttributes(PChar(Name),Attributes - FILE_ATTRIBUTE_READONLY);
End;

{ Deletes a copy, read-only or not; one still in use stays. }
Procedure DeleteCopy(Const Name : String);
Begin
  MakeWritable(Name);
  DeleteFile(PChar(Name));
End;

{ Copies the program from the server to NewCopy; True when the copy is whole. }
Function FetchNewCopy : Boolean;
Begin
  MakeWritable(NewCopy);
  Result := CopyFile(PChar(Source),PChar(NewCopy),False);
  IF Result THEN
    Result := FileBytes(NewCopy) = FileBytes(Source);
End;

{ Renames a file. While another process holds it (the program still closing,
  a second copy of it, a virus scanner) it tries again for up to 30 seconds. }
Function RenameHeldFile(Const FromName, ToName : String) : Boolean;
Var
  Tries : Integer;
  Code  : DWORD;
Begin
  Tries := 0;
  REPEAT
    Result := MoveFile(PChar(FromName),PChar(ToName));
    IF Result THEN
      Exit;
    Code := GetLastError;
    IF (Code <> ERROR_SHARING_VIOLATION) AND (Code <> ERROR_LOCK_VIOLATION) AND
       (Code <> ERROR_ACCESS_DENIED) THEN
      Exit;
    Sleep(500);
    Inc(Tries);
  UNTIL Tries = 60;
End;

{ The name of old copy number N: the program's name and .old, then .old.2 and on. }
Function OldCopyName(N : Integer) : String;
Begin
  Result := Fn+'.old';
  IF N > 1 THEN
    Result := Result+'.'+IntToStr(N);
End;

{ The highest number an old copy has, or 0 when there is none. Each update
  puts the program aside under the next number up, as an old copy that
  another session still runs (a terminal server) can be neither deleted nor
  replaced: the highest number is the copy put aside last. }
Function NewestOldCopy : Integer;
Var
  SR : TSearchRec;
  N  : Integer;
Begin
  Result := 0;
  IF FindFirst(Fn+'.old*',faAnyFile,SR) = 0 THEN
    Begin
      REPEAT
        { Number 1 has no number after .old; any other is read after the last dot. }
        N := StrToIntDef(Copy(ExtractFileExt(SR.Name),2,MaxInt),1);
        IF (N > Result) AND (CompareText(ExtractFilePath(Fn)+SR.Name,OldCopyName(N)) = 0) THEN
          Result := N;
      UNTIL FindNext(SR) <> 0;
      System.SysUtils.FindClose(SR);
    End;
End;

{ Deletes the old copies of earlier updates; those still running stay. }
Procedure DeleteOldCopies;
Var
  N : Integer;
Begin
  FOR N := NewestOldCopy DOWNTO 1 DO
    DeleteCopy(OldCopyName(N));
End;

{ Where the first word of a command line ends, found as ParamStr finds
  ParamStr(0): after blanks, up to a blank outside double quotes. }
Function AfterFirstWord(P : PChar) : PChar;
Var
  Quoted : Boolean;
Begin
  WHILE (P^ <> #0) AND (P^ <= ' ') DO
    Inc(P);
  Quoted := False;
  WHILE (P^ <> #0) AND (Quoted OR (P^ > ' ')) DO
    Begin
      IF P^ = '"' THEN
        Quoted := NOT Quoted;
      Inc(P);
    End;
  Result := P;
End;

{ The program's arguments, each byte as it had them, with a blank in front.
  After /PELIMAR-WAIT= its check passes a handle of the program, which this
  program inherits: it waits for that program to end, 30 seconds at most,
  and never for another that has taken its process id since. An older
  build's check passes nothing: all that follows this program's name is
  passed on, and nothing when Windows gave this program its own path
  without quotes as its command line, as it does when given none. }
Function WaitForProgramEnd : String;
Const
  Switch = '/PELIMAR-WAIT=';
Var
  Rest, P : PChar;
  Matched, Digits : Integer;
  Process : Int64;
Begin
  Rest := AfterFirstWord(GetCommandLine);
  P := Rest;
  WHILE (P^ <> #0) AND (P^ <= ' ') DO
    Inc(P);
  Matched := 0;
  WHILE (Matched < Length(Switch)) AND (P^ = Switch[Matched+1]) DO
    Begin
      Inc(P);
      Inc(Matched);
    End;
  Digits := 0;
  Process := 0;
  IF Matched = Length(Switch) THEN
    WHILE (P^ >= '0') AND (P^ <= '9') DO
      Begin
        Process := Process*10+(Ord(P^)-Ord('0'));
        Inc(P);
        Inc(Digits);
      End;
  IF (Digits > 0) AND (P^ <= ' ') THEN
    Begin
      WaitForSingleObject(THandle(Process),30000);
      CloseHandle(THandle(Process));
      Result := P;
    End
  ELSE
    Begin
      Result := Rest;
      IF CompareText(GetCommandLine,ParamStr(0)) = 0 THEN
        Result := '';
      IF (Result <> '') AND (Result[1] <> ' ') THEN
        Result := ' '+Result;
    End;
End;

{ Starts the new copy with the program's arguments, in the current folder the
  program had; when it cannot, says so with the system's reason. }
Procedure StartNewCopy;
Var
  CommandLine : String;
  Code        : DWORD;
Begin
  CommandLine := '"'+Fn+'"'+Arguments;
  { CreateProcess may write into it (CreateProcessW does): a string of its own. }
  UniqueString(CommandLine);
  FillChar(TSI,SizeOf(TSI),0);
  TSI.CB := SizeOf(TSI);
  IF NOT CreateProcess(PChar(Fn),PChar(CommandLine),nil,nil,False,
                       DETACHED_PROCESS,nil,nil,TSI,TPI) THEN
    Begin
      Code := GetLastError;
      Application.MessageBox(PChar('Could not start Sales.exe: '+SysErrorMessage(Code)),'Error!', mb_OK);
    End;
End;

{ Renames the program aside to OldCopy, then NewCopy to the program's name;
  when that fails, the program gets its name back. }
Function PutNewCopyInPlace : Boolean;
Begin
  Result := False;
  MakeWritable(Fn);
  IF NOT RenameHeldFile(Fn,OldCopy) THEN
    Exit;
  Result := RenameHeldFile(NewCopy,Fn);
  IF NOT Result THEN
    RenameHeldFile(OldCopy,Fn);
End;

begin
  Application.Initialize;
  Arguments := WaitForProgramEnd;
  Source := '\\server\share\sales\Sales.exe';
  Fn := ExtractFilePath(ParamStr(0))+'Sales.exe';
  NewCopy := Fn+'.new';
  { An update cut off between its two renames left the program as its newest old copy. }
  IF NOT FileExists(Fn) AND (NewestOldCopy > 0) THEN
    RenameHeldFile(OldCopyName(NewestOldCopy),Fn);
  { Left by earlier updates while the old program still ran. }
  IF FileExists(Fn) THEN
    DeleteOldCopies;
  OldCopy := OldCopyName(NewestOldCopy+1);
  IF FetchNewCopy AND PutNewCopyInPlace THEN
    Begin
      StartNewCopy;
      { Still running in another session, it stays until the next update. }
      DeleteCopy(OldCopy);
    End
  ELSE
    Begin
      { Without the program under its name, the new copy may be the user's only one. }
      IF FileExists(Fn) THEN
        DeleteCopy(NewCopy);
      Application.MessageBox('Could not copy Sales.exe from the server.','Error!', mb_OK);
    End;
  Application.Run;
end.
