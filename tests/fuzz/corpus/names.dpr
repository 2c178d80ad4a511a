program Names;

uses
  Forms,
  Main in 'Main.pas';

{$R *.RES}

type
  TCache<T: class> = class
    procedure Run;
  end;
  TMode = (mNone, mOne);
  TRec = record Fn: Integer; end;
const
  R: TRec = (Fn: 1);
var
  LogProc: procedure(const S: string);
  A: Integer; Count, B: string;

procedure TCache<T>.Run;
var TSI: Integer;
begin
  TSI := R.Fn;
end;

begin
  with R do Count := 'x';
  Application.Run;
end.
