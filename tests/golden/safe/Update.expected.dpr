{created 15.12.2026 10:30:00 by Pelimar}
program Update;

uses
  Forms,
  SysUtils,
  Windows;

{ Fetches the new program beside the old one and swaps the two by renaming:
  a copy that fails half way leaves the user's program as it was, and an
  update cut off between the two renames is undone at the next start. }

{ An AND below stops at its first False. }
{$B-}

Var
  Source  : String;
  Fn      : String;
  NewCopy : String;
  OldCopy : String;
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
      SysUtils.FindClose(SR);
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
  Source := '\\server\share\sales\Sales.exe';
  Fn := ExtractFilePath(ParamStr(0))+'Sales.exe';
  NewCopy := Fn+'.new';
  OldCopy := Fn+'.old';
  { An update cut off between its two renames left the program as OldCopy. }
  IF NOT FileExists(Fn) AND FileExists(OldCopy) THEN
    RenameHeldFile(OldCopy,Fn);
  { Left by an earlier update while the old program still ran. }
  IF FileExists(Fn) THEN
    DeleteCopy(OldCopy);
  IF FetchNewCopy AND PutNewCopyInPlace THEN
    Begin
      FillChar(TSI,SizeOf(TSI),0);
      TSI.CB := SizeOf(TSI);
      CreateProcess(PChar(Fn),nil,nil,nil,False,
                     DETACHED_PROCESS,nil,nil,TSI,TPI);
      { Still running, it stays until the next update. }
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
