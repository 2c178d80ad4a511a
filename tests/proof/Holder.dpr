program Holder;

{ Holds a file the way a second copy of a program or a virus scanner does:
  others may still read it, but not write, rename or delete it.
    Holder FILE READY RELEASE [unreadable]
  Opens FILE as soon as it exists (within a minute), creates READY once FILE is
  held and lets go when RELEASE appears, or after three minutes at the latest.
  Ends with exit code 1 when FILE cannot be opened. With "unreadable" others
  may rename or delete FILE while it is held, but not read it (nor start it). }

uses
  Windows, SysUtils;

var
  Held: THandle;
  Waited: Integer;
  Share: DWORD;
begin
  Share := FILE_SHARE_READ;
  if ParamStr(4) = 'unreadable' then
    Share := FILE_SHARE_DELETE;
  Waited := 0;
  repeat
    Held := CreateFileA(PChar(ParamStr(1)), GENERIC_READ, Share, nil,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
    if Held = INVALID_HANDLE_VALUE then
    begin
      if (Waited >= 60000) or FileExists(ParamStr(3)) then
        Halt(1);
      Sleep(20);
      Inc(Waited, 20);
    end;
  until Held <> INVALID_HANDLE_VALUE;
  FileClose(FileCreate(ParamStr(2)));
  Waited := 0;
  while not FileExists(ParamStr(3)) and (Waited < 180000) do
  begin
    Sleep(50);
    Inc(Waited, 50);
  end;
  CloseHandle(Held);
end.
