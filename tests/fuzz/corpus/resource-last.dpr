program Odd;

uses
  Forms;

begin
  Application.Run;
end.
{$R *.RES}
