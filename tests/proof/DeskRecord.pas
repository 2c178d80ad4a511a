unit DeskRecord;

{ What a desk's program was started with, for SalesDesk.dpr: when it starts, its
  arguments as ParamStr reads them and its current folder; when it ends, that it
  ended, after PELIMAR_PROOF_SLOW_EXIT milliseconds when that is set, as a
  program that closes its files and connections ends some time after its check
  has handed over. }

interface

implementation

uses
  Windows, SysUtils, ProofLog;

function StartedWith: string;
var
  I: Integer;
begin
  Result := 'arguments';
  for I := 1 to ParamCount do
    Result := Result + ' [' + ParamStr(I) + ']';
  Result := Result + ' in ' + GetCurrentDir;
end;

initialization
  ProofRecord(StartedWith);
finalization
  Sleep(StrToIntDef(EnvironmentValue('PELIMAR_PROOF_SLOW_EXIT'), 0));
  ProofRecord('ended ' + ParamStr(0));
end.
