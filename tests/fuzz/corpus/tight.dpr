program Tight;
uses
  Forms;
{$R *.RES}
begin
  Application.Run;
end.
