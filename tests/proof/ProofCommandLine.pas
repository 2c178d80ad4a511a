unit ProofCommandLine;

{ What a program of the handover scenarios was started with, in the proof log:
  its arguments as ParamStr reads them, each in brackets, the rest of its
  command line after its own name byte for byte, and its current folder. }

interface

{ The command line after the program's name, skipped as ParamStr skips
  ParamStr(0): blanks, then up to a blank outside double quotes. }
function AfterProgramName: string;
procedure RecordCommandLine(const Who: string);

implementation

uses
  Windows, SysUtils, ProofLog;

function AfterProgramName: string;
var
  P: PChar;
  Quoted: Boolean;
begin
  P := GetCommandLineA;
  while (P^ <> #0) and (P^ <= ' ') do
    Inc(P);
  Quoted := False;
  while (P^ <> #0) and (Quoted or (P^ > ' ')) do
  begin
    if P^ = '"' then
      Quoted := not Quoted;
    Inc(P);
  end;
  Result := P;
end;

procedure RecordCommandLine(const Who: string);
var
  Arguments: string;
  I: Integer;
begin
  Arguments := '';
  for I := 1 to ParamCount do
    Arguments := Arguments + ' [' + ParamStr(I) + ']';
  ProofRecord(Who + ' arguments:' + Arguments);
  ProofRecord(Who + ' after its name: [' + AfterProgramName + ']');
  ProofRecord(Who + ' current folder: ' + GetCurrentDir);
end;

end.
