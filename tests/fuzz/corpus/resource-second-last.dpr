program Odd2;

uses
  Forms;

begin
  Application.Run;
end.
{$R *.RES}

