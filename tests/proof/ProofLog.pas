unit ProofLog;

{ Appends one line per event to the file named by PELIMAR_PROOF_LOG, so a
  scenario can read back what its programs did and in which order. Several
  programs write to the same log, one after another or overlapping (a detached
  child starts while its parent ends), hence one append per line. }

interface

procedure ProofRecord(const Line: string);
{ The value of an environment variable, or '' when it is not set. }
function EnvironmentValue(const Name: string): string;

implementation

uses
  Windows;

function EnvironmentValue(const Name: string): string;
var
  Buffer: array[0..4095] of Char;
  Size: DWORD;
begin
  Size := GetEnvironmentVariableA(PChar(Name), Buffer, SizeOf(Buffer));
  if (Size = 0) or (Size >= SizeOf(Buffer)) then
    Result := ''
  else
    SetString(Result, Buffer, Size);
end;

procedure ProofRecord(const Line: string);
var
  LogName, Text: string;
  Handle: THandle;
  Written: DWORD;
  Attempt: Integer;
begin
  LogName := EnvironmentValue('PELIMAR_PROOF_LOG');
  if LogName = '' then
    Exit;
  Text := Line + #10;
  Written := 0;
  { A sharing clash with another program of the scenario is short-lived: retry. }
  for Attempt := 1 to 100 do
  begin
    Handle := CreateFileA(PChar(LogName), FILE_APPEND_DATA,
      FILE_SHARE_READ or FILE_SHARE_WRITE, nil, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    if Handle <> INVALID_HANDLE_VALUE then
    begin
      WriteFile(Handle, Text[1], Length(Text), Written, nil);
      CloseHandle(Handle);
      Exit;
    end;
    Sleep(20);
  end;
end;

initialization
  ProofRecord('start ' + ParamStr(0));
end.
